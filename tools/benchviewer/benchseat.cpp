#include "benchseat.h"

#include "seatpicture.h"
#include "standinwatchframe.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace kavnir::bench {

int runBenchSeat()
{
    std::string line;
    std::getline(std::cin, line);
    const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
    // value() gives an empty string for a missing word, which becomes 0 or an empty key and is
    // refused below.
    const QByteArray secret = QByteArray::fromHex(words.value(2).toLatin1());
    const QSize size(words.value(3).toInt(), words.value(4).toInt());
    const int quality = words.value(5).toInt();
    if (words.size() != 6 || secret.size() != 32 || size.isEmpty() || quality <= 0) {
        std::fprintf(stderr, "seat: expected GRANT CLIENT SECRET WIDTH HEIGHT QUALITY\n");
        return 2;
    }
    standin::StandinWatchFrame seat;
    if (!seat.listen(0)) {
        std::fprintf(stderr, "seat: cannot listen on loopback\n");
        return 1;
    }
    seat.addKey(words.at(0), secret);
    seat.setClientId(words.at(1));
    const QByteArray picture = makeSeatPicture(size, quality);
    seat.setJpeg(picture);
    std::printf("seat %d %s %lld\n", int(seat.port()), seat.certificateSha1().toHex().constData(),
                static_cast<long long>(picture.size()));
    // Output to a pipe is buffered, and the parent waits for this line.
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input] {
        char chunk[256];
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

} // namespace kavnir::bench
