// vsppsp: generates or estimates a pattern spectrum for parallel event trains.
#include "spectrum/vsppsp.h"

int main(int argc, char* argv[]) { vsppsp_main(argc, argv); }
