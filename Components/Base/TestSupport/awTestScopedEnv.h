#pragma once
// Sets an environment variable (or removes it, for a null value) for one scope and puts back what
// was there before: the old value, or no variable at all. Not for tests that run threads reading
// the environment meanwhile (setenv is not thread-safe).

#include <optional>
#include <string>

namespace awTest {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace awTest
