// Saves the README's picture of the Compare page: the six models fitted to
// DATAFILE with the starting solution A M B, with bootstrap p-values.
// Usage: compare_screenshot DATAFILE A M B OUTFILE (offscreen or under a display).

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QSpinBox>
#include <cstdio>

#include "app/ComparePage.h"
#include "sample/BetaCalcUnit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "Usage: compare_screenshot DATAFILE A M B OUTFILE\n");
    return 64;
  }
  ostrevy::TBetaCalcForm store;
  store.FormCreate();
  store.ReadOrderedDataFile(argv[1]);
  std::vector<ostrevy::extended> sample(store.X.begin() + 1, store.X.begin() + 1 + store.DataCount);
  ostrevy::ComparePage page;
  page.setWindowTitle(QStringLiteral("Ostrevy: compare"));
  page.resize(1180, 760);
  page.SetSample(sample, ostrevy::FitStart{argv[2], argv[3], argv[4], "2"});
  page.findChild<QSpinBox*>(QStringLiteral("Replicates"))->setValue(200);
  page.show();
  QEventLoop loop;
  QObject::connect(&page, &ostrevy::ComparePage::Finished, &loop, &QEventLoop::quit);
  page.Start();
  loop.exec();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  return page.grab().save(QString::fromLocal8Bit(argv[5])) ? 0 : 1;
}
