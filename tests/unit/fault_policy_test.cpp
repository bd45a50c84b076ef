// The engine's one fault policy: an exception out of a handler, or out of a backend's own
// step, ends the program in order (the desktop given back), says so on stderr and makes the
// end an abnormal one (exit status 70), wherever it was thrown.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "forms/headless/headless_backend.h"
#include "screens/normal_lock_screen.h"
#include "screens/saver_lock_screen.h"
#include "startup/program.h"
#include "test_forms.h"

namespace karvelo {
namespace {

struct FaultCase {
    const char* where;
    const char* commandLine;  // a lock that hides the taskbar and blocks Ctrl-Alt-Delete
    std::function<void(Program&, forms::headless::HeadlessBackend&)> fault;
};

class FaultPolicy : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultPolicy, EndsTheProgramInOrderAndSaysSo) {
    const FaultCase& c = GetParam();
    forms::headless::HeadlessBackend backend;
    Program program(backend, c.commandLine);
    program.start();
    ASSERT_FALSE(program.engine().ended());
    ASSERT_FALSE(backend.desktop().taskbarShown());
    ASSERT_TRUE(backend.desktop().saverRunning());

    ::testing::internal::CaptureStderr();
    c.fault(program, backend);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(program.engine().ended());
    EXPECT_TRUE(program.engine().endedByFault());
    EXPECT_EQ(program.exitStatus(), 70);
    EXPECT_TRUE(backend.desktop().taskbarShown());
    EXPECT_FALSE(backend.desktop().saverRunning());
    // Every window went with the program.
    EXPECT_FALSE(program.engine().instance<Form1>().loaded());
    EXPECT_FALSE(program.engine().instance<Form3>().loaded());
    EXPECT_EQ(said, "karvelo98: internal fault (thrown on purpose); the program ends\n");
}

[[noreturn]] void thrower() { throw std::runtime_error("thrown on purpose"); }

INSTANTIATE_TEST_SUITE_P(
    Everywhere, FaultPolicy,
    ::testing::Values(
        FaultCase{"a change handler", R"(\s3cret\\a)",
                  [](Program& p, forms::headless::HeadlessBackend&) {
                      Form1& lock = p.engine().instance<Form1>();
                      lock.Text1.Change = thrower;
                      p.engine().userTextChanged(lock.Text1, "x");
                  }},
        FaultCase{"a timer", R"(\s3cret\Hi\b)",
                  [](Program& p, forms::headless::HeadlessBackend& b) {
                      p.engine().instance<Form3>().Timer1.TimerEvent = thrower;
                      b.advance(p.engine(), 1000);
                  }},
        FaultCase{"a backend's own step", R"(\s3cret\\a)",
                  [](Program& p, forms::headless::HeadlessBackend&) { p.engine().guarded(thrower); }}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
        std::string name = param.param.where;
        for (char& ch : name)
            if (ch == ' ' || ch == '\'') ch = '_';
        return name;
    });

TEST(FaultPolicyEnd, AnOrdinaryEndIsNoFault) {
    forms::headless::HeadlessBackend backend;
    Program program(backend, R"(\s3cret\\a)");
    program.start();
    Form1& lock = program.engine().instance<Form1>();
    program.engine().userTextChanged(lock.Text1, "s3cret");
    program.engine().userClick(lock.Command1);
    ASSERT_TRUE(program.engine().ended());
    EXPECT_FALSE(program.engine().endedByFault());
    EXPECT_EQ(program.exitStatus(), 0);
}

}  // namespace
}  // namespace karvelo

namespace forms::testing {
namespace {

// Below the program: the event depth survives a fault in a nested event, a fault during
// start-up or activation ends the program as well, and the end hooks run once.
TEST_F(EngineTest, AFaultInStartUpOrActivationEndsTheProgramOnceWithItsHooks) {
    int hooks = 0;
    engine.atEnd([&] { ++hooks; });
    b().onActivate = [] { throw std::logic_error("activation"); };
    ::testing::internal::CaptureStderr();
    engine.start([this] { b().Show(); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(engine.ended());
    EXPECT_TRUE(engine.endedByFault());
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(b().loaded());
    EXPECT_EQ(said, "forms: internal fault (activation); the program ends\n");
    // A fault after the end is said as such; the end and its hooks stay as they were.
    ::testing::internal::CaptureStderr();
    engine.guarded([] { throw 7; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "forms: internal fault (an exception of unknown type) while the program was ending\n");
    EXPECT_EQ(hooks, 1);
}

TEST_F(EngineTest, AWindowThatCannotBeMadeLeavesItsFormUnloadedAndEndsTheStart) {
    struct RefusingBackend : headless::HeadlessBackend {
        std::uintptr_t createWindow(Form& form) override {
            if (form.name() == "FormB") throw std::runtime_error("cannot create the window of FormB");
            return HeadlessBackend::createWindow(form);
        }
    } refusing;
    Engine own(refusing);
    own.registerForm<FormB>("FormB");
    g_log.lines.clear();
    ::testing::internal::CaptureStderr();
    own.start([&] { own.instance<FormB>().Show(); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(own.endedByFault());
    EXPECT_FALSE(own.instance<FormB>().loaded());
    EXPECT_EQ(g_log.joined(), "");  // no Form_Load against no window
    EXPECT_EQ(said, "forms: internal fault (cannot create the window of FormB); the program ends\n");
}

}  // namespace
}  // namespace forms::testing
