// app/BackgroundJob: only the current job's progress and result reach the
// window's thread; cancel, a newer start and destruction stop the work.

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/BackgroundJob.h"
#include "engine/WorkCancel.h"

using ostrevy::BackgroundJob;

namespace {

// Work that runs until its job is cancelled, through the thread's poll as the
// estimators see it; `stopped` tells that it saw the cancel.
auto UntilCancelled(std::shared_ptr<std::atomic<bool>> stopped) {
  return [stopped](const BackgroundJob::Control&) -> int {
    try {
      for (;;) {
        ostrevy::PollCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } catch (const ostrevy::WorkCancelled&) {
      *stopped = true;
      throw;
    }
  };
}

}  // namespace

class BackgroundJobTest : public QObject {
  Q_OBJECT

 private slots:
  void DeliversTheCurrentJobsProgressAndResult() {
    BackgroundJob job;
    std::vector<int> progress;
    int result = 0;
    std::vector<bool> ends;
    BackgroundJob::Hooks hooks;
    hooks.Progress = [&](int done, int total) {
      QCOMPARE(total, 10);
      progress.push_back(done);
    };
    hooks.Ended = [&](bool delivered) { ends.push_back(delivered); };
    job.Start(
        [](const BackgroundJob::Control& control) {
          for (int i = 1; i <= 10; ++i) control.Progress(i, 10);
          return 42;
        },
        [&](int value) { result = value; }, hooks);
    QVERIFY(job.Running() && job.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!ends.empty(), 10000);
    QCOMPARE(result, 42);
    QCOMPARE(ends, std::vector<bool>{true});
    QVERIFY(!job.Running() && !job.Busy());
    // The numbers coalesce, and the latest arrives.
    QVERIFY(!progress.empty());
    QCOMPARE(progress.back(), 10);
  }

  void ANewerStartOrCancelDropsTheRunningJob() {
    BackgroundJob job;
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    std::vector<bool> ends;
    int delivered = 0;
    BackgroundJob::Hooks hooks;
    hooks.Ended = [&](bool shown) { ends.push_back(shown); };
    job.Start(UntilCancelled(stopped), [&](int) { ++delivered; }, hooks);
    // A newer job: the first stops and is never delivered.
    int second = 0;
    job.Start([](const BackgroundJob::Control&) { return 7; }, [&](int value) { second = value; });
    QTRY_VERIFY_WITH_TIMEOUT(!job.Busy(), 10000);
    QVERIFY(*stopped);
    QCOMPARE(second, 7);
    QCOMPARE(delivered, 0);
    QCOMPARE(ends, std::vector<bool>{false});

    // Cancel: no longer running at once, the thread ends soon after.
    *stopped = false;
    job.Start(UntilCancelled(stopped), [&](int) { ++delivered; }, hooks);
    QTest::qWait(20);
    job.Cancel();
    QVERIFY(!job.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!job.Busy(), 10000);
    QVERIFY(*stopped);
    QCOMPARE(delivered, 0);
    QCOMPARE(ends, (std::vector<bool>{false, false}));
  }

  void DestructionStopsAndJoinsTheWork() {
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    bool ended = false;
    {
      BackgroundJob job;
      BackgroundJob::Hooks hooks;
      hooks.Ended = [&](bool) { ended = true; };
      job.Start(UntilCancelled(stopped), [](int) {}, hooks);
      QTest::qWait(20);
    }
    QVERIFY(*stopped);  // the thread had ended when the job went
    QTest::qWait(20);
    QVERIFY(!ended);  // and nothing is called on the page after it
  }
};

QTEST_MAIN(BackgroundJobTest)
#include "BackgroundJobTest.moc"
