// Precompiled for every library and program: the standard and Qt headers most sources include.
// Only headers of the Qt modules the target links are taken (__has_include follows its include
// paths), so a library on Qt Core alone does not see the widgets. Nothing of ours belongs here:
// a header of the project in the precompiled set would rebuild every source at each change.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtEndian>

#if __has_include(<QtGui/QPainter>)
#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#endif

#if __has_include(<QtWidgets/QWidget>)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#endif

#if __has_include(<QtNetwork/QTcpSocket>)
#include <QTcpServer>
#include <QTcpSocket>
#endif
