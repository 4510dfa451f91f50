#pragma once
// Puts the process in a given local timezone (a POSIX TZ text, which needs no
// zone database) for the lifetime of the guard.
#include <cstdlib>
#include <ctime>
#include <string>

class TimezoneGuard {
public:
    explicit TimezoneGuard(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            mHadOld = true;
            mOld = old;
        }
        set(tz);
    }
    ~TimezoneGuard() {
        if (mHadOld) {
            set(mOld.c_str());
        } else {
            unsetenv("TZ");
            tzset();
        }
    }
    TimezoneGuard(const TimezoneGuard&) = delete;
    TimezoneGuard& operator=(const TimezoneGuard&) = delete;

private:
    static void set(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool mHadOld = false;
    std::string mOld;
};

// Two hours east of UTC all year.
constexpr const char* kUtcPlusTwo = "XST-2";
// Central Europe: clocks go from 02:00 to 03:00 on the last Sunday of March
// (29 March 2009) and back on the last Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
