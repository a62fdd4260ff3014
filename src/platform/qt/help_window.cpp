// help_window.cpp: the program's own help viewer: HTML pages from the help
// folder, opened at the contents (topic 0) or at a topic number. The file
// "topics.txt" beside the pages maps each number to its page ("88
// settings.html#arch"); a topic it does not list opens the contents.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTextBrowser>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/qt/qt_internal.h"

namespace platform::qt {
namespace {

class HelpWindow : public QDialog {
 public:
  HelpWindow() : QDialog(State().window) {
    setObjectName("HelpWindow");
    setWindowTitle("Drawmill Help");
    setModal(false);
    resize(720, 640);
    auto* l = new QVBoxLayout(this);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    l->addWidget(browser_);
  }
  void Open(const QString& file, const QString& anchor) {
    const QString folder = QString::fromStdString(State().helpFolder);
    browser_->setSearchPaths({folder});
    QUrl url = QUrl::fromLocalFile(folder + "/" + file);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    browser_->setSource(url);
    show();
    raise();
    activateWindow();
  }
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_ = nullptr;
};

QPointer<HelpWindow> gHelp;

// The page of a topic: "contents.html" unless the map names another.
void PageOf(int topic, QString& file, QString& anchor) {
  file = "contents.html";
  anchor.clear();
  if (topic == 0) return;
  QFile map(QString::fromStdString(State().helpFolder) + "/topics.txt");
  if (!map.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&map);
  while (!in.atEnd()) {
    const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0].toInt() != topic) continue;
    const QStringList page = parts[1].split('#');
    file = page[0];
    if (page.size() > 1) anchor = page[1];
    return;
  }
}

}  // namespace

QString HelpPageShown() {
  return gHelp ? gHelp->Browser()->source().toString() : QString();
}

}  // namespace platform::qt

namespace platform {

void ShowHelp(int topic) {
  QString file, anchor;
  qt::PageOf(topic, file, anchor);
  if (!qt::gHelp) qt::gHelp = new qt::HelpWindow();
  // Help asked for from a modal dialog belongs to that dialog: a window of
  // the main window would sit behind it and take no input while it is up.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* owner = modal != nullptr && modal != qt::gHelp.data() ? modal : qt::State().window.data();
  if (owner != nullptr && qt::gHelp->parentWidget() != owner) {
    const QRect where = qt::gHelp->geometry();
    const bool shown = qt::gHelp->isVisible();
    qt::gHelp->setParent(owner, Qt::Dialog);
    if (shown) qt::gHelp->setGeometry(where);
  }
  qt::gHelp->Open(file, anchor);
}

}  // namespace platform
