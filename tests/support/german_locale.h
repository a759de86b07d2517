#pragma once

#include <clocale>
#include <string>

// Switches the C library to the German locale for one scope and back at its end, so that a
// test sees what code asking the library for texts gets once Qt has set the user's locale
// ("Ist ein Verzeichnis" for EISDIR). Available() is false when the machine lacks the locale;
// a test then fails rather than quietly testing under "C".
class GermanLocale {
public:
    GermanLocale() {
        if (const char* current = std::setlocale(LC_ALL, nullptr)) previous_ = current;
        available_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool Available() const { return available_; }

private:
    std::string previous_ = "C";
    bool available_ = false;
};
