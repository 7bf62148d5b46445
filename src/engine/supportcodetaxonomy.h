#pragma once

#include "engine/supportcodeinfo.h"
#include "service/formfields.h"

#include <QString>

#include <optional>

namespace kavnir {

// Support codes the counsellors' tables know: the five hundreds bands, without the
// repeated-digit codes that read like test values.
bool isValidSupportCode(int code);

// The support code of a failure. Every ledger entry, the connection screen, the failure
// reports and the inquiry go through this one classification.
SupportCodeInfo classifySupportCode(const QString &text, int legacyCode, int gameMode);

// The support code shown for a legacy code. Codes outside 4000..4999, and 4400 (a
// closed remote window, not a failure), are shown as they are.
int supportCodeForLegacyCode(int legacyCode, const QString &text, int gameMode);

// The wire fields of a classification, for the failure reports and the inquiry.
FormFields supportCodeFields(const SupportCodeInfo &info);

// The steps of the classification; `upper` is the failure text in upper case.
int mapLegacyToSupportCode(bool gfe, int legacyCode, const QString &upper, int gameMode);
int directStreamKeywordCode(const QString &upper);
int gfeKeywordCode(const QString &upper);
QString reasonCodeFor(int legacyCode, const QString &upper, int supportCode);
QString extractRawEngineCode(const QString &upper);
// The engine's strict tag at the end of a 4301 failure text; none when any of its rules
// is broken, and the keyword rules decide instead.
std::optional<SupportCodeInfo> parseErrorV2Tag(const QString &text, int legacyCode, int gameMode);

bool isGfeGameMode(int gameMode);
bool isDirectGameMode(int gameMode);

} // namespace kavnir
