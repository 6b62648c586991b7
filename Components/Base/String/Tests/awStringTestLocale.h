#ifndef AW_STRING_TESTLOCALE_H
#define AW_STRING_TESTLOCALE_H

#include <clocale>
#include <string>

// Sets the process locale for the scope of a test and restores the previous one.
class ScopedTestLocale {
public:
    explicit ScopedTestLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedTestLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ScopedTestLocale(const ScopedTestLocale&) = delete;
    ScopedTestLocale& operator=(const ScopedTestLocale&) = delete;

    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

// The two locales every encoding-sensitive test runs under: a process started with LANG=C and
// one with a UTF-8 character type.
inline const char* const kTestLocales[] = {"C", "C.UTF-8"};

#endif
