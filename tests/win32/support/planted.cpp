// A DLL that a search by bare name finds beside the test programs, standing for one that
// someone planted beside the program.
#include <windows.h>

extern "C" __declspec(dllexport) int TarnwickPlanted() {
    return 1;
}
