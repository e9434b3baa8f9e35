// The start-up bench's contract with the programs it times: given
// --exit-after-first-frame, the app and the baseline window each write once when their
// first frame was drawn, on the bench's clock, and exit.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/qt/shell/first_frame.h"

namespace lumesca {
namespace {

// Runs each program as a child process and checks its exit and its one report line. The reported
// time has to lie between two clock readings taken around the run, which works because parent and
// child read the same monotonic clock.
constexpr int kRunTimeoutMs = 30000;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(FirstFrameReport, TheAppAndTheBaselineReportTheirFirstFrameOnceAndExit) {
    // A fresh data directory keeps the run apart from any stored profile and is removed at the end
    // of the test.
    QTemporaryDir data;
    const struct {
        const char* program;
        QStringList arguments;
    } programs[] = {
        {LUMESCA_APP_BINARY, {"--exit-after-first-frame", "--data-dir", data.path()}},
        {LUMESCA_MINIMAL_WINDOW, {"--exit-after-first-frame"}},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform lets the windows draw on a machine with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        const long long before = monotonicNanoseconds();
        process.start(QString::fromLatin1(p.program), p.arguments);
        // False if the program could not start or ran past the timeout.
        ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs));
        const long long after = monotonicNanoseconds();
        const std::string output = process.readAllStandardOutput().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(count(output, kFirstFramePrefix), 1u) << output;
        const auto frame = firstFrameIn(output);
        ASSERT_TRUE(frame.has_value()) << output;
        EXPECT_GT(*frame, before);
        EXPECT_LT(*frame, after);
    }
}

}  // namespace
}  // namespace lumesca
