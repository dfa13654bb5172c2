#pragma once

#include <utility>

namespace wifv {

// Runs a clean-up when the enclosing scope ends, on the normal path and when
// an exception leaves it alike. Write `auto guard = onScopeExit([&] { ... });`.
// The clean-up must not throw: it runs from a destructor.
template <class F>
class ScopeGuard {
public:
    explicit ScopeGuard(F f) : m_f(std::move(f)) {}
    ~ScopeGuard() { m_f(); }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
    F m_f;
};

// Guaranteed copy elision makes the returned guard live in the caller's
// variable, so the clean-up runs once, at the end of the caller's scope.
template <class F>
ScopeGuard<F> onScopeExit(F f)
{
    return ScopeGuard<F>(std::move(f));
}

} // namespace wifv
