// Error values for operations that can fail without harm: a readable text, the cause kept.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vyrn::platform {

class Error {
public:
    explicit Error(std::string text) : text_(std::move(text)) {}

    // "context: cause", with the cause kept for callers that look further.
    Error(const std::string& context, Error cause)
        : text_(context + ": " + cause.text_), cause_(std::make_shared<const Error>(std::move(cause))) {}

    const std::string& text() const { return text_; }
    const Error* cause() const { return cause_.get(); }

    // The innermost error of the chain.
    const Error& root() const { return cause_ ? cause_->root() : *this; }

private:
    std::string text_;
    std::shared_ptr<const Error> cause_;
};

// Success or an error, for operations that return nothing else. A default-made Status is a
// success; ask ok(), then error() for the failure's text.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    // Only for a failed status.
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

// A value or an error; true (and ok()) when it holds the value.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

}  // namespace vyrn::platform
