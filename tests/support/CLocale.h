// The C library's locale switched for one test, as the windowing library switches it from the
// environment, and put back afterwards. The program's own texts must not change with it.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace rasto {

// The locales the program's decimal texts are tested under: the C library's own, and the one of
// the users the editor is for, whose decimal point is a comma. The set-up script makes it.
inline const char* const kTestLocales[] = {"C", "pl_PL.UTF-8"};

class ScopedCLocale {
public:
    explicit ScopedCLocale(const char* name) : FSaved(std::setlocale(LC_ALL, nullptr)) {
        FOn = std::setlocale(LC_ALL, name) != nullptr;
        EXPECT_TRUE(FOn) << "no locale " << name << ": scripts/install-deps.sh makes it";
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, FSaved.c_str()); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

    bool On() const { return FOn; }

private:
    std::string FSaved;
    bool FOn = false;
};

// A name of a test case for a locale: "C", "pl_PL".
inline std::string LocaleCaseName(const char* locale) {
    std::string name = locale;
    name = name.substr(0, name.find('.'));
    return name;
}

} // namespace rasto
