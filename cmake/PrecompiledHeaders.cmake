# The Qt, QCoro and standard headers that most of our files read, parsed once per target
# instead of once per file.
set(KAVNIR_CORE_PCH_HEADERS
    <QByteArray> <QDateTime> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
    <QNetworkReply> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList>
    <QTimer> <QUrl> <QtQml/qqmlregistration.h> <QCoro/QCoroTask>
    <algorithm> <chrono> <functional> <memory> <optional> <string> <vector>)


# moc would read the whole precompiled header again for every target that lists it, to
# find nothing.
function(kavnir_skip_moc_of_pch pch_target)
    get_target_property(binary_dir ${pch_target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/CMakeFiles/${pch_target}.dir/cmake_pch.hxx
        PROPERTIES SKIP_AUTOGEN ON)
endfunction()
