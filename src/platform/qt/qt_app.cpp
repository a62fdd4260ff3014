// qt_app.cpp: creating the main window, and the one-window rule: a second
// start finds the first through a local socket named for the user and
// display, asks it
// to come to the front (restored when minimised) and ends.
#include <QApplication>
#include <QCryptographicHash>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>

#include <unistd.h>

#include "common/files.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_internal.h"

// The resources live in the static platform library: registering them here
// keeps the linker from dropping them.
static void InitDrawmillResources() { Q_INIT_RESOURCE(drawmill); }

namespace platform::qt {

void InstallInputFilter();

namespace {

constexpr int kConnectWaitMs = 500;
constexpr char kRaiseRequest[] = "raise";

// One instance per user, display and configuration folder: a second start
// on the same desktop hands over to the first, while a test under its own
// X server (or a second session of the same user) gets its own instance.
QString ServerName() {
  QByteArray key = qgetenv("DISPLAY") + '|' + qgetenv("WAYLAND_DISPLAY") + '|' +
                   QByteArray::fromStdString(common::ConfigFolder(false));
  QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12);
  return QString("drawmill-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

void RaiseWindow() {
  auto& s = State();
  if (!s.window) return;
  if (s.window->isMinimized()) s.window->showNormal();
  s.window->raise();
  s.window->activateWindow();
}

}  // namespace

bool BringRunningInstanceToFront(const std::vector<std::string>& files) {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  // The request, then one file per line.
  QByteArray request(kRaiseRequest);
  request += '\n';
  for (const auto& f : files) request += QByteArray::fromStdString(f) + '\n';
  socket.write(request);
  socket.waitForBytesWritten(kConnectWaitMs);
  socket.disconnectFromServer();
  return true;
}

void ListenForLaterStarts() {
  auto* server = new QLocalServer(qApp);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(ServerName())) {
    // A socket left behind by a program that crashed.
    QLocalServer::removeServer(ServerName());
    server->listen(ServerName());
  }
  // The request may arrive in pieces: it is acted on once the later start
  // has hung up. Only this user can connect (UserAccessOption), so the
  // files it names are opened as the user's own drop would be.
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* c = server->nextPendingConnection()) {
      auto* received = new QByteArray;
      QObject::connect(c, &QLocalSocket::readyRead, c, [c, received] { *received += c->readAll(); });
      QObject::connect(c, &QLocalSocket::disconnected, c, [c, received] {
        *received += c->readAll();
        QList<QByteArray> lines = received->split('\n');
        delete received;
        c->deleteLater();
        if (lines.isEmpty() || lines.front() != kRaiseRequest) return;
        RaiseWindow();
        std::vector<std::string> files;
        for (qsizetype i = 1; i < lines.size(); ++i)
          if (!lines[i].isEmpty()) files.push_back(lines[i].toStdString());
        auto& st = State();
        if (!files.empty() && st.events.FilesDropped && st.commandDepth == 0)
          RunCommand([files] { State().events.FilesDropped(files); });
      });
    }
  });
}

void CreateMainWindow(const std::string& helpFolder) {
  auto& s = State();
  InitDrawmillResources();
  SetHelpFolder(helpFolder);
  LoadButtonBitmap();
  s.window = new MainWindow();
  s.window->setWindowIcon(QIcon(":/drawmill/0DMW.xpm"));
  s.window->setAttribute(Qt::WA_DeleteOnClose, false);
  InstallInputFilter();
}

void ShowMainWindowMaximized() {
  auto& s = State();
  if (!s.window) return;
  // Without a window manager (a bare X server) maximising does nothing:
  // the window is given the screen's free area first.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    s.window->setGeometry(screen->availableGeometry());
  s.window->showMaximized();
}

}  // namespace platform::qt
