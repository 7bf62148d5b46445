# The Qt, QCoro and standard headers that most of our files read, parsed once per target
# instead of once per file.
set(KAVNIR_CORE_PCH_HEADERS
    <QByteArray> <QDateTime> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
    <QNetworkReply> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList>
    <QTimer> <QUrl> <QtQml/qqmlregistration.h> <QCoro/QCoroTask>
    <algorithm> <chrono> <functional> <memory> <optional> <string> <vector>)
