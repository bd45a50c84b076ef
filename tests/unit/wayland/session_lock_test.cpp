// The program's lock against a compositor of the tests' own (fake_compositor.h), over a real
// connection: the session counts as locked only when the compositor says so, the right password
// gives it back before the program ends, a refused or ended lock is said and ends with its own
// status, surfaces follow the outputs, sizes follow the configure and the scale, and a compositor
// that goes away ends the program.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "fake_compositor.h"
#include "forms/look.h"
#include "forms/wayland/client/connection.h"
#include "forms/wayland/event_loop.h"
#include "forms/wayland/lock/refusal.h"
#include "forms/wayland/wayland_backend.h"
#include "options/options_dialog.h"
#include "screens/normal_lock_screen.h"
#include "startup/program.h"

namespace forms::wayland {
namespace {

using testing::FakeCompositor;
using State = FakeCompositor::State;

// The program on its own loop, as the module runs it with no X server.
class ProgramOnFake {
public:
    // The client end of the fake compositor's socket is handed over through WAYLAND_SOCKET, the
    // variable libwayland reads for an already connected fd. WAYLAND_SOCKET is cleared again right
    // after the open, so a later connection in the same test process cannot pick up the same fd.
    explicit ProgramOnFake(FakeCompositor& compositor) {
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("WAYLAND_SOCKET", std::to_string(compositor.takeClientFd()).c_str(), 1);
        connection_ = Connection::open();
        ::unsetenv("WAYLAND_SOCKET");
        // When the open fails, no backend is made, and connected() and offersSessionLock() report
        // false.
        if (!connection_) return;
        backend_ = std::make_unique<WaylandBackend>(*connection_, loop_);
        backend_->refuseOtherForms();
    }
    // The fd is unwatched first, so the loop keeps no callback into a backend that is about to go.
    // The program goes before the backend, because it was built on a reference to it.
    ~ProgramOnFake() {
        if (connection_) loop_.unwatch(connection_->fd());
        program_.reset();
        backend_.reset();
    }
    bool connected() const { return connection_ != nullptr; }
    bool offersSessionLock() const { return connection_ && connection_->offersSessionLock(); }

    // The order matters: the program is built on the backend, the backend is attached to its
    // engine, and the fd is watched so that compositor events reach onReadable. Only then is the
    // program started, so the replies to its first requests get read.
    void start(const std::string& line) {
        program_ = std::make_unique<karvelo::Program>(*backend_, line);
        backend_->attach(program_->engine());
        loop_.watch(connection_->fd(), [this] { backend_->onReadable(); });
        program_->start();
    }
    // One turn of the loop, waiting at most a tenth of a second.
    void step() {
        // Each turn runs inside the engine's guard, like the program's own loop.
        program_->engine().guarded([this] {
            bool wantsWrite = false;
            // A false from beforeWait, or a backend that has ended, skips the wait, so runUntil
            // re-checks its predicate at once instead of blocking.
            if (!backend_->beforeWait(wantsWrite) || backend_->ended()) return;
            loop_.waitOnce(-1, {}, 100);
        });
    }
    template <class Pred>
    bool runUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        // The predicate is checked before every turn. Past the limit (5 s by default) the result
        // is false, so a stuck exchange fails an ASSERT rather than hanging the run.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            step();
        }
        return true;
    }
    // The loop's end, as the module ends it: the session given back, the status.
    int finish() {
        runUntil([this] { return backend_->ended(); });
        // The session is given back inside the guard after the loop has ended, as the module does.
        program_->engine().guarded([this] { backend_->giveBack(); });
        // A status that the backend set takes precedence; the program's own exit status is used
        // only when the backend set none.
        return backend_->exitStatus().value_or(program_->exitStatus());
    }
    Engine& engine() { return program_->engine(); }
    karvelo::Program& program() { return *program_; }
    WaylandBackend& backend() { return *backend_; }
    template <class F>
    F& form() {
        return program_->engine().instance<F>();
    }

private:
    PollLoop loop_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<WaylandBackend> backend_;
    std::unique_ptr<karvelo::Program> program_;
};

// The fixture owns one compositor. The tests that loop over cases build a fresh FakeCompositor for
// each case instead.
class SessionLockTest : public ::testing::Test {
protected:
    // Waits on the compositor's side.
    template <class Pred>
    bool serverSees(ProgramOnFake& program, Pred pred) {
        // The predicate reads the compositor's State through read<bool>, while the program keeps
        // turning its loop. This lets requests that are already sent reach the server side.
        return program.runUntil([&] { return compositor.read<bool>([&](State& s) { return pred(s); }); });
    }
    // This counts commits on every surface, not only on lock surfaces.
    static int commits(State& s) {
        int n = 0;
        for (auto& surface : s.surfaces) n += static_cast<int>(surface->commits.size());
        return n;
    }
    // Lock surfaces marked gone stay in the list, so they are skipped rather than missed.
    static int liveLockSurfaces(State& s) {
        int n = 0;
        for (auto& ls : s.lockSurfaces) n += ls->gone ? 0 : 1;
        return n;
    }

    FakeCompositor compositor;
};

TEST_F(SessionLockTest, LockedOnlyWhenTheCompositorSaysSoAndGivenBackBeforeTheEnd) {
    // Hold keeps the compositor from answering the lock, so the test decides when locked is sent.
    compositor.run([](State& s) { s.answer = FakeCompositor::Answer::Hold; });
    ProgramOnFake program(compositor);
    ASSERT_TRUE(program.offersSessionLock());
    program.start("\\pw\\Marquee\\a");
    // Waiting for a drawn frame first means the next checks see a lock that was asked for and
    // drawn but not yet confirmed.
    ASSERT_TRUE(serverSees(program, [](State& s) { return commits(s) > 0; })) << "no frame of the lock screen";
    EXPECT_TRUE(program.backend().sessionAsked());
    EXPECT_FALSE(program.backend().sessionLocked()) << "locked before the compositor said so";
    // sendLocked runs on the compositor's side, and the client must then read it before
    // sessionLocked turns true.
    compositor.run([&](State& s) { compositor.sendLocked(s); });
    ASSERT_TRUE(program.runUntil([&] { return program.backend().sessionLocked(); }));

    // A wrong password keeps it; the right one ends the program, the session given back first.
    program.engine().userTextChanged(program.form<karvelo::Form1>().Text1, "wrong");
    program.engine().userClick(program.form<karvelo::Form1>().Command1);
    // Three loop turns give any unlock request time to reach the compositor before the check that
    // none came.
    for (int i = 0; i < 3; ++i) program.step();
    EXPECT_TRUE(program.backend().sessionLocked());
    // None means the compositor saw neither an unlock nor a destroy of the lock.
    EXPECT_EQ(compositor.read<FakeCompositor::LockEnd>([](State& s) { return s.lockEnd; }),
              FakeCompositor::LockEnd::None);
    program.engine().userTextChanged(program.form<karvelo::Form1>().Text1, "pw");
    program.engine().userClick(program.form<karvelo::Form1>().Command1);
    // The right password ends the program with status 0, and finish gives the session back.
    EXPECT_EQ(program.finish(), 0);
    // The round trip after the unlock: the compositor has it before the program goes on.
    EXPECT_EQ(compositor.read<FakeCompositor::LockEnd>([](State& s) { return s.lockEnd; }),
              FakeCompositor::LockEnd::Unlocked);
    // Every lock surface is gone once the unlock has come.
    EXPECT_EQ(compositor.read<int>(liveLockSurfaces), 0) << "lock surfaces left behind";
}

TEST_F(SessionLockTest, ARefusedOrEndedLockIsSaidAndEndsWithItsStatus) {
    struct Case {
        const char* what;
        bool lockFirst;
        FakeCompositor::LockEnd end;
    };
    // A lock that was never said locked must end as Destroyed. A lock that was locked ends as
    // Unlocked, even when the compositor itself finished it.
    for (const Case c : {Case{"refused at once (another locker holds the session)", false,
                              FakeCompositor::LockEnd::Destroyed},
                         Case{"ended by the compositor while locked", true, FakeCompositor::LockEnd::Unlocked}}) {
        SCOPED_TRACE(c.what);
        // Each case needs a compositor with its own answer and a program that has not run yet, so
        // the fixture's compositor is not used.
        FakeCompositor server;
        server.run([&](State& s) {
            s.answer = c.lockFirst ? FakeCompositor::Answer::Lock : FakeCompositor::Answer::Refuse;
        });
        ProgramOnFake program(server);
        ::testing::internal::CaptureStderr();
        program.start("\\pw\\Marquee\\b");
        if (c.lockFirst) {
            ASSERT_TRUE(program.runUntil([&] { return program.backend().sessionLocked(); }));
            server.run([&](State& s) { server.sendFinished(s); });
        }
        const int status = program.finish();
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Both cases share one status, and only the printed line tells a refusal from a lock that
        // was ended.
        EXPECT_EQ(status, kExitLockRefused);
        // The whole of stderr must be exactly that one line.
        EXPECT_EQ(said, refusalLine(c.lockFirst));
        EXPECT_EQ(server.read<FakeCompositor::LockEnd>([](State& s) { return s.lockEnd; }), c.end);
        EXPECT_EQ(server.read<int>(liveLockSurfaces), 0) << "lock surfaces left behind";
        // locks counts the lock requests the compositor received, so 1 means the program did not
        // ask again.
        EXPECT_EQ(server.read<int>([](State& s) { return s.locks; }), 1) << "asked again after a refusal";
    }
}

TEST_F(SessionLockTest, ATerminationSignalUnderTheLockLeavesTheSessionLocked) {
    // The signal is tried both after the lock is confirmed and while it is only asked for.
    for (const bool saidLocked : {true, false}) {
        SCOPED_TRACE(saidLocked ? "locked" : "asked, not yet said locked");
        FakeCompositor server;
        if (!saidLocked) server.run([](State& s) { s.answer = FakeCompositor::Answer::Hold; });
        ProgramOnFake program(server);
        program.start("\\pw\\Marquee\\a");
        ASSERT_TRUE(program.runUntil([&] {
            return saidLocked ? program.backend().sessionLocked() : program.backend().sessionAsked();
        }));
        ::testing::internal::CaptureStderr();
        // endOnSignal is called directly inside the guard, so the test process itself never
        // receives a SIGTERM.
        program.engine().guarded([&] { program.program().endOnSignal(SIGTERM, "TERM"); });
        const int status = program.finish();
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The status follows the shell convention of 128 plus the signal number.
        EXPECT_EQ(status, 128 + SIGTERM);
        EXPECT_TRUE(program.engine().leftLock());
        EXPECT_NE(said.find("SIGTERM under a lock screen: the lock stays and comes back; a lock ends only with its "
                            "password"),
                  std::string::npos)
            << said;
        // None means no unlock and no destroy were sent, so the compositor keeps the session
        // locked.
        EXPECT_EQ(server.read<FakeCompositor::LockEnd>([](State& s) { return s.lockEnd; }),
                  FakeCompositor::LockEnd::None)
            << "a signal gave the session back";
    }
}

TEST_F(SessionLockTest, EveryOutputIsCoveredWithTheFormsColourBeforeTheFormIsDrawn) {
    // An 800x600 output is added to the one the fake already has, so two lock surfaces are
    // expected.
    compositor.run([&](State& s) { compositor.addOutput(s, 800, 600); });
    ProgramOnFake program(compositor);
    program.start("\\pw\\Marquee\\a");
    // The form's output: its colour first, then the form (the box and the title on it).
    auto formDrawn = [](State& s) {
        // The form's output is the one with a second commit: its first frame is the colour alone,
        // and the second is the form.
        for (auto& ls : s.lockSurfaces)
            if (ls->surface->commits.size() >= 2) return true;
        return false;
    };
    ASSERT_TRUE(serverSees(program, formDrawn)) << "the form was never drawn";
    compositor.run([](State& s) {
        ASSERT_EQ(s.lockSurfaces.size(), 2u);
        int drawn = 0;
        for (auto& ls : s.lockSurfaces) {
            const auto& commits = ls->surface->commits;
            ASSERT_FALSE(commits.empty()) << "an output left uncovered";
            // oneColour holds the single colour of a frame drawn in one colour throughout.
            EXPECT_EQ(commits.front().oneColour, forms::look::kFace) << "the first frame is not the form's colour alone";
            // A negative oneColour marks a frame that is not one colour, which here is the form
            // itself.
            if (commits.size() >= 2 && commits[1].oneColour < 0) ++drawn;
        }
        // The other output keeps only its colour frame, because the form goes to a single output.
        EXPECT_EQ(drawn, 1) << "the form is drawn on one output, after its colour";
    });
    // terminate is an ordinary end, so the status is 0.
    program.engine().terminate();
    EXPECT_EQ(program.finish(), 0);
}

TEST_F(SessionLockTest, AConfigureWithNoSizeIsWaitedOutAndBuffersFollowTheScale) {
    compositor.run([&](State& s) {
        // zeroFirst makes the first configure carry no size. The output is 640x400 logical at
        // scale 2.
        s.zeroFirst = true;
        s.outputs.front()->scale = 2;
        s.outputs.front()->width = 640;
        s.outputs.front()->height = 400;
    });
    ProgramOnFake program(compositor);
    program.start("\\pw\\Marquee\\a");
    ASSERT_TRUE(serverSees(program, [](State& s) { return s.lockSurfaces.size() == 1; }));
    // Five turns with only the sizeless configure must produce no commit at all.
    for (int i = 0; i < 5; ++i) program.step();
    EXPECT_EQ(compositor.read<int>(commits), 0) << "a buffer for a surface of no size";
    // A 640x400 configure at scale 2 should give a 1280x800 buffer with buffer scale 2.
    compositor.run([&](State& s) { compositor.configure(s, *s.lockSurfaces.front(), 640, 400); });
    ASSERT_TRUE(serverSees(program, [](State& s) { return commits(s) > 0; }));
    const auto first = compositor.read<FakeCompositor::Commit>(
        [](State& s) { return s.lockSurfaces.front()->surface->commits.front(); });
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 800);
    EXPECT_EQ(first.scale, 2);
    // The serial acked with the first buffer must be the sized configure's serial, not the earlier
    // sizeless one.
    EXPECT_EQ(first.acked, compositor.read<std::uint32_t>([](State& s) { return s.lockSurfaces.front()->lastConfigure; }))
        << "the configure with a size is the one answered";
    program.engine().terminate();
    EXPECT_EQ(program.finish(), 0);
}

TEST_F(SessionLockTest, AnOutputThatComesWhileLockedIsCoveredAndOneThatGoesIsLeft) {
    ProgramOnFake program(compositor);
    program.start("\\pw\\Marquee\\a");
    ASSERT_TRUE(program.runUntil([&] { return program.backend().sessionLocked(); }));
    FakeCompositor::Output* added = nullptr;
    // An output added after the lock at scale 3 and 800 wide should get a buffer 2400 wide.
    compositor.run([&](State& s) { added = &compositor.addOutput(s, 800, 600, 3); });
    ASSERT_TRUE(serverSees(program, [&](State& s) {
        for (auto& ls : s.lockSurfaces)
            if (ls->output == added && !ls->surface->commits.empty()) return true;
        return false;
    })) << "the new output is not covered";
    const auto onAdded = compositor.read<FakeCompositor::Commit>([&](State& s) {
        for (auto& ls : s.lockSurfaces)
            if (ls->output == added) return ls->surface->commits.front();
        return FakeCompositor::Commit{};
    });
    EXPECT_EQ(onAdded.width, 2400);
    EXPECT_EQ(onAdded.scale, 3);
    // The two live surfaces are the original output's and the added one's.
    EXPECT_EQ(compositor.read<int>(liveLockSurfaces), 2);

    compositor.run([&](State& s) { compositor.removeOutput(s, *added); });
    // Removing the output leaves only the original surface live, and the lock holds.
    ASSERT_TRUE(serverSees(program, [](State& s) { return liveLockSurfaces(s) == 1; }))
        << "the surface of an output that went is kept";
    EXPECT_TRUE(program.backend().sessionLocked());
    program.engine().terminate();
    EXPECT_EQ(program.finish(), 0);
}

TEST_F(SessionLockTest, ACompositorThatGoesEndsTheProgram) {
    ProgramOnFake program(compositor);
    program.start("\\pw\\Marquee\\a");
    ASSERT_TRUE(program.runUntil([&] { return program.backend().sessionLocked(); }));
    ::testing::internal::CaptureStderr();
    const auto before = std::chrono::steady_clock::now();
    // disconnect drops the client and no compositor is left, so the program must end with status
    // 1.
    compositor.run([&](State& s) { compositor.disconnect(s); });
    const int status = program.finish();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Ending in under 2 s shows that the end came from the lost connection, not from runUntil's 5
    // s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_NE(said.find("connection to the Wayland compositor was lost"), std::string::npos) << said;
    // No compositor is reachable after the drop, so the program does not count it as dropped under
    // the lock.
    EXPECT_FALSE(program.backend().droppedUnderLock()) << "a compositor gone takes the session with it";
}

// A compositor that drops the program under a lock screen and lives on (one that found it too
// slow for its events) keeps the session locked: the program's end is no ordinary one, so its
// guard brings the lock back.
TEST_F(SessionLockTest, ACompositorThatDropsTheProgramUnderALockKeepsTheSessionLocked) {
    ProgramOnFake program(compositor);
    program.start("\\pw\\Marquee\\a");
    ASSERT_TRUE(program.runUntil([&] { return program.backend().sessionLocked(); }));
    // listen gives the name of a socket that the compositor still serves after the drop. Pointing
    // WAYLAND_DISPLAY at it is the only difference from the previous test, and it flips
    // droppedUnderLock.
    const std::string socket = compositor.listen();
    ASSERT_FALSE(socket.empty());
    ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    ::testing::internal::CaptureStderr();
    compositor.run([&](State& s) { compositor.disconnect(s); });
    const int status = program.finish();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(program.backend().droppedUnderLock());
    EXPECT_NE(said.find("the session stays locked and the lock comes back"), std::string::npos) << said;
}

// An empty command line takes the program to a start that needs a dialog.
TEST_F(SessionLockTest, AStartThatWouldShowADialogWithNoXServerSaysSoAndLocksNothing) {
    ProgramOnFake program(compositor);
    ::testing::internal::CaptureStderr();
    program.start("");
    const int status = program.finish();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitNoDialogs);
    EXPECT_NE(said.find("cannot show its windows"), std::string::npos) << said;
    // No lock is ever requested, so the session is never touched.
    EXPECT_EQ(compositor.read<int>([](State& s) { return s.locks; }), 0);
}

}  // namespace
}  // namespace forms::wayland
