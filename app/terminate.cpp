// What an exception that nothing catches does: end the program at once. The form and the
// application catch and report exceptions from event handlers; this is the last resort.
// libstdc++'s default handler would first print the exception's demangled type to stderr,
// which a windowed program does not have. Defining it here keeps that handler, its demangler
// and the formatted printing they pull in (about 70 KB) out of the static exe.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::abort();
}

} // namespace __gnu_cxx
