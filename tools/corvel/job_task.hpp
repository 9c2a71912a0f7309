// A step of a command that waits for the module without holding the event loop: a C++20
// coroutine that gives an exit status. It runs when it is awaited (or started), suspends where
// it waits for an exchange to end, and is resumed from the event loop when that exchange ends,
// so that every port's command runs at the same time in one loop. A step may await other
// steps; when one ends, the step that awaited it goes on.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace corvel::cli {

class [[nodiscard]] job_task {
public:
    struct promise_type {
        int status = 0;
        std::exception_ptr failure;
        std::coroutine_handle<> awaiting;  // the step to go on with at the end

        job_task get_return_object() { return job_task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct final_awaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept
            {
                const std::coroutine_handle<> next = self.promise().awaiting;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        final_awaiter final_suspend() noexcept { return {}; }
        void return_value(int value) { status = value; }
        void unhandled_exception() { failure = std::current_exception(); }
    };

    job_task() = default;
    job_task(job_task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    job_task& operator=(job_task&& other) noexcept
    {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    job_task(const job_task&) = delete;
    job_task& operator=(const job_task&) = delete;
    // A step destroyed while it waits ends there, with every step it awaits.
    ~job_task() { destroy(); }

    // As the outermost step: runs it up to its first wait (or its end).
    void start()
    {
        if (handle_ && !handle_.done())
            handle_.resume();
    }
    bool done() const { return !handle_ || handle_.done(); }
    // The exit status of a step that is done; what it threw is thrown here.
    int status() const
    {
        if (handle_.promise().failure)
            std::rethrow_exception(handle_.promise().failure);
        return handle_.promise().status;
    }

    // Awaited by another step: this one runs now, and the other goes on at its end.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        handle_.promise().awaiting = awaiting;
        return handle_;
    }
    int await_resume() const { return status(); }

private:
    explicit job_task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void destroy()
    {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }

    std::coroutine_handle<promise_type> handle_;
};

}  // namespace corvel::cli
