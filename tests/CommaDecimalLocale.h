#pragma once

#include <clocale>
#include <locale>
#include <sstream>
#include <string>

/** The process's C and C++ locales set to a comma-decimal one with thousands separators, as a host
    that formats with iostreams sets them, until it goes. scripts/setup.sh installs the locale.
*/
class CommaDecimalLocale
{
public:
    static constexpr const char* name = "de_DE.UTF-8";

    CommaDecimalLocale()
        : previousC (std::setlocale (LC_ALL, nullptr))
    {
        try
        {
            std::locale::global (std::locale (name));
            available = std::setlocale (LC_ALL, name) != nullptr;
        }
        catch (const std::runtime_error&)
        {
            available = false;
        }
    }

    ~CommaDecimalLocale()
    {
        std::locale::global (previousCpp);
        std::setlocale (LC_ALL, previousC.c_str());
    }

    /** Whether the locale was there and writes numbers as it should: "1.234,5". */
    bool isInEffect() const
    {
        std::ostringstream stream;
        stream << std::fixed;
        stream.precision (1);
        stream << 1234.5;
        return available && stream.str() == "1.234,5";
    }

    CommaDecimalLocale (const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator= (const CommaDecimalLocale&) = delete;

private:
    std::string previousC;
    std::locale previousCpp;
    bool available = false;
};
