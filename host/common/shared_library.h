// A shared library opened when it is first needed rather than at every start,
// and its functions looked up by name. The libraries a program links are all
// loaded and relocated before main, which costs milliseconds; those only a
// few runs need (a window, an archive) are opened through this instead.
#pragma once

#include <string>

namespace host {

class SharedLibrary {
public:
    // Opens the library once; false with a message naming `label` when it is
    // not to be had.
    bool Open(const char* soname, const char* label, std::string& error);

    // Points `function` at the library's function `name`; false with a
    // message when the library has none.
    template <typename Function>
    bool Find(Function*& function, const char* name, std::string& error) {
        function = reinterpret_cast<Function*>(Symbol(name));
        if (function == nullptr) error = "cannot load " + label_ + ": it has no " + name;
        return function != nullptr;
    }

    // Closes a library whose functions could not all be found.
    void Close();

    bool IsOpen() const { return handle_ != nullptr; }

private:
    void* Symbol(const char* name) const;

    void* handle_ = nullptr;
    std::string label_;
};

}  // namespace host
