#pragma once

#include <utility>

namespace wifv {

// Runs a function when the scope ends, however it is left.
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

template <class F>
ScopeGuard<F> onScopeExit(F f)
{
    return ScopeGuard<F>(std::move(f));
}

} // namespace wifv
