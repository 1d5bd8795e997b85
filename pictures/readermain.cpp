// The picture reader the program starts beside itself (see picturereaders.h).
#include "pictures/readerprocess.h"

int main(int argc, char** argv)
{
    return RvReaderProcess::run(argc, argv);
}
