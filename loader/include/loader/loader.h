#pragma once
// A library of C functions opened with dlopen when first needed, and a
// table of typed pointers to its functions filled once for the process.
//
// The program links none of its heavy optional libraries (GDAL, GEOS,
// libzip): each is opened by the soname it had at build time when a
// command first calls into it, so that the other commands do not pay for
// mapping and initialising it at every start.
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace rarovar::loader {

// One library opened for the rest of the run (it is never closed: what it
// registers lives as long), its symbols kept for this program's tables
// (RTLD_LOCAL). error() says what failed, naming the library:
//   "cannot load GEOS (libgeos_c.so.1): libgeos_c.so.1: cannot open shared
//    object file: No such file or directory".
class Library {
public:
    Library(const char* what, const char* soname)
        : prefix_(std::string("cannot load ") + what + " (" + soname + "): "),
          handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* why = dlerror();
            error_ = prefix_ + (why ? why : "dlopen failed");
        }
    }

    // Sets `slot` to the function `name`; on the first one missing, error()
    // names it and the other slots are left as they are.
    template <class Function>
    void find(Function& slot, const char* name) {
        if (!error_.empty()) return;
        slot = reinterpret_cast<Function>(dlsym(handle_, name));
        if (!slot) error_ = prefix_ + "it has no function " + name;
    }

    // Empty when the library is open and every function asked for was found.
    const std::string& error() const { return error_; }

private:
    std::string prefix_;
    void* handle_;
    std::string error_;
};

// The table of type Api, filled by fill(library, table) on the first call,
// once for the process however many threads ask at once. Throws Error with
// the library's error() on the first call and on every later one when it
// could not be loaded; a table is handed out only when every slot is set.
template <class Api, class Error, class Fill>
const Api& table(const char* what, const char* soname, Fill fill) {
    static std::once_flag once;
    static Api api;
    static std::string error;
    std::call_once(once, [&] {
        Library library(what, soname);
        fill(library, api);
        error = library.error();
    });
    if (!error.empty()) throw Error(error);
    return api;
}

}  // namespace rarovar::loader
