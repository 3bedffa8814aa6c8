// Saves the README's picture of the fit view's Compare page: the six models
// fitted to DATAFILE with the starting solution A M B, with bootstrap p-values.
// Usage: compare_screenshot DATAFILE A M B OUTFILE (offscreen or under a display).

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QSpinBox>
#include <cstdio>

#include "app/ComparePage.h"
#include "app/Dialogs.h"
#include "app/FitWindow.h"
#include "sample/SampleStore.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "Usage: compare_screenshot DATAFILE A M B OUTFILE\n");
    return 64;
  }
  ostrevy::SampleStore store;
  store.FormCreate();
  store.ReadOrderedDataFile(argv[1]);
  std::vector<ostrevy::extended> sample(store.X.begin() + 1, store.X.begin() + 1 + store.DataCount);
  ostrevy::ToolkitDialogs dialogs;
  ostrevy::FitView view(dialogs);
  const ostrevy::FitStart start{argv[2], argv[3], argv[4], "2"};
  view.SetStartSource([start] { return start; });
  view.SetSample(sample, QString::fromLocal8Bit(argv[1]));
  view.resize(1180, 800);
  ostrevy::ComparePage* page = view.Compare();
  view.ShowPage(page);
  page->findChild<QSpinBox*>(QStringLiteral("Replicates"))->setValue(200);
  view.show();
  QEventLoop loop;
  QObject::connect(page, &ostrevy::ComparePage::Finished, &loop, &QEventLoop::quit);
  page->Start();
  loop.exec();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  return view.grab().save(QString::fromLocal8Bit(argv[5])) ? 0 : 1;
}
