#pragma once
// The toolkit's exceptions. They carry no data: what() names the class. They derive from
// std::exception so that the application's event loop, the one place that catches them, sees
// them as it sees every other failure of an event handler.
//
// Raised only in three cases: a second factory installing itself (ImplError), a message made
// without a sender (NullError) and a message passed on around a loop of entities (CycleError).

#include <exception>

namespace awUI {

class Error : public std::exception {
public:
    const char* what() const noexcept override { return "awUI::Error"; }
};

class ImplError : public Error {
public:
    const char* what() const noexcept override { return "awUI::ImplError"; }
};

class NullError : public ImplError {
public:
    const char* what() const noexcept override { return "awUI::NullError"; }
};

class CycleError : public ImplError {
public:
    const char* what() const noexcept override { return "awUI::CycleError"; }
};

// Declared among what a panel window's constructor may raise; nothing raises it.
class DuplicateError : public ImplError {
public:
    const char* what() const noexcept override { return "awUI::DuplicateError"; }
};

} // namespace awUI
