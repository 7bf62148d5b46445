#pragma once

#include <QByteArray>
#include <QString>

namespace kavnir::standin {

// Signs `program` the way the launcher's Linux code-signature stand-in reads it: the
// program, the signer's DER certificate, a SHA-256 signature over the program, both
// lengths (32-bit big-endian) and "KVNSIG01". Empty when the key or certificate cannot be
// read.
QByteArray signInstaller(const QByteArray &program, const QString &certificateFile,
                         const QString &keyFile);

} // namespace kavnir::standin
