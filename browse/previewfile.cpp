#include "browse/previewfile.h"

RvPreviewFile::RvPreviewFile(RvAppContext* context)
    : QWidget(nullptr), source(NoSource), currentFilesView(nullptr),
      selectedFilesView(nullptr), context(context)
{
}

RvPreviewFile::~RvPreviewFile() = default;

void RvPreviewFile::showFile(RvFileRecord*) {}
void RvPreviewFile::setSource(int source) { this->source = source; }
void RvPreviewFile::setBackEnabled(bool) {}
void RvPreviewFile::setNextEnabled(bool) {}
void RvPreviewFile::resetControls(bool, int) {}
void RvPreviewFile::clearPreview() {}
void RvPreviewFile::updateSelectStatus() {}
RvFileRecord* RvPreviewFile::currentRecord() { return nullptr; }
