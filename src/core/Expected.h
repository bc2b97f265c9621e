#pragma once

#include <utility>
#include <variant>

namespace scrivlet {

// A value or the typed error that took its place. (std::expected is C++23; we build C++20.)
//
//     Expected<Engine*, EngineError> made = store.makeEngine(id, model);
//     if (!made)
//         return showToast(made.error().message());
template <typename Value, typename Error> class Expected
{
public:
    Expected(Value value)
        : m_content(std::in_place_index<0>, std::move(value))
    { }
    Expected(Error error)
        : m_content(std::in_place_index<1>, std::move(error))
    { }

    bool hasValue() const { return m_content.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    Value& value() & { return std::get<0>(m_content); }
    const Value& value() const& { return std::get<0>(m_content); }
    Value&& value() && { return std::get<0>(std::move(m_content)); }
    Value* operator->() { return &value(); }
    const Value* operator->() const { return &value(); }
    Value& operator*() & { return value(); }
    const Value& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(m_content); }

    bool operator==(const Expected&) const = default;

private:
    std::variant<Value, Error> m_content;
};

} // namespace scrivlet
