#include "platform/micro_sign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(MicroSign, RecognisesKoreanLocaleNames) {
    struct Case {
        const char* name;
        bool korean;
    };
    const Case cases[] = {{"ko_KR.UTF-8", true}, {"ko", true},      {"ko_KR", true},
                          {"ko@euro", true},     {"kok_IN", false}, {"de_DE.UTF-8", false},
                          {"C", false},          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::IsKoreanLocale(c.name), c.korean);
    }
}

// Sets LC_ALL for the life of the object and puts the old value back.
class ScopedLcAll {
public:
    explicit ScopedLcAll(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (old_)
            setenv("LC_ALL", old_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> old_;
};

// A flag set by a test goes back to the system language's value on Reset, and a new object
// starts from it.
TEST(MicroSign, ResetFollowsTheSystemLanguage) {
    {
        ScopedLcAll korean("ko_KR.UTF-8");
        platform::MicroSign flag;
        EXPECT_TRUE(flag.AsU());
        flag.SetAsU(false);
        flag.Reset();
        EXPECT_TRUE(flag.AsU());
    }
    ScopedLcAll german("de_DE.UTF-8");
    platform::MicroSign& program = platform::MicroSign::Program();
    program.SetFromLocale("ko");
    EXPECT_TRUE(program.AsU());
    program.Reset();
    EXPECT_FALSE(program.AsU());
}

}  // namespace
