#pragma once

#include <mutex>
#include <utility>

// State that several threads share, reached only with its lock held: the work given to With() gets it while the
// lock is held, and a function that takes the state as a parameter can only be called from such work.
template <typename State> class Guarded {
public:
    template <typename... Arguments>
    explicit Guarded(Arguments &&...arguments) : state(std::forward<Arguments>(arguments)...) {}

    template <typename Work> decltype(auto) With(Work &&work) {
        const std::lock_guard lock(mutex);
        return std::forward<Work>(work)(state);
    }
    template <typename Work> decltype(auto) With(Work &&work) const {
        const std::lock_guard lock(mutex);
        return std::forward<Work>(work)(std::as_const(state));
    }

private:
    mutable std::mutex mutex;
    State state;
};
