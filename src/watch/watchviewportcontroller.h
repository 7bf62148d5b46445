#pragma once

#include "watch/watchfetchresult.h"
#include "watch/watchframeclient.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

enum class WatchViewportState
{
    running,
    detailBurst,
    stale,
    offline,
    accessPending,
    accessDenied,
    rateLimited,
    sessionEnded,
    error,
    closed,
};

enum class WatchViewportEventType
{
    frameReceived,
    detailStarted,
    detailCompleted,
    recoverableError,
    accessPending,
    accessDenied,
    sessionEnded,
    stopped,
};

struct WatchViewportEvent
{
    WatchViewportEventType type;
    QString message;
    std::optional<WatchFrame> frame;
};

using WatchViewportListener = std::function<void(const WatchViewportEvent &)>;

// Drives one spectating view: one frame request at a time, the last good frame kept
// through failures, the pacing (interval, retry hints, back-off, detail bursts) and the
// page's view values. A generation number makes late timers and replies harmless.
class WatchViewportController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the owner of the viewer")

    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool requestInFlight READ isRequestInFlight NOTIFY changed)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY changed)
    Q_PROPERTY(QByteArray frameJpeg READ frameJpeg NOTIFY changed)
    Q_PROPERTY(QString frameChipText READ frameChipText NOTIFY changed)
    Q_PROPERTY(bool frameStale READ isFrameStale NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(bool placeholderWarning READ placeholderWarning NOTIFY changed)
    Q_PROPERTY(bool canStartDetailBurst READ canStartDetailBurst NOTIFY changed)
    Q_PROPERTY(QString detailButtonText READ detailButtonText NOTIFY changed)
    Q_PROPERTY(QString trafficLine READ trafficLine NOTIFY changed)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY changed)
    Q_PROPERTY(QString captureNote READ captureNote NOTIFY changed)
    Q_PROPERTY(bool captureNoteWarning READ captureNoteWarning NOTIFY changed)
    Q_PROPERTY(QVariantList captureItems READ captureItems CONSTANT)
    Q_PROPERTY(QVariantList sizeItems READ sizeItems NOTIFY changed)
    Q_PROPERTY(QVariantList qualityItems READ qualityItems CONSTANT)
    Q_PROPERTY(QVariantList intervalItems READ intervalItems CONSTANT)
    Q_PROPERTY(QVariantList aspectItems READ aspectItems CONSTANT)
    Q_PROPERTY(int captureIndex READ captureIndex NOTIFY changed)
    Q_PROPERTY(int sizeIndex READ sizeIndex NOTIFY changed)
    Q_PROPERTY(int qualityIndex READ qualityIndex NOTIFY changed)
    Q_PROPERTY(int intervalIndex READ intervalIndex NOTIFY changed)
    Q_PROPERTY(int aspectIndex READ aspectIndex NOTIFY changed)

public:
    WatchViewportController(std::shared_ptr<WatchFrameClient> client, WatchSettings settings,
                            WatchViewportListener listener, QObject *parent = nullptr);
    ~WatchViewportController() override;

    // Active from now on, with its first request at once.
    void startWatchViewport();

    Q_INVOKABLE void pollWatchNow();
    void scheduleWatchPoll(std::chrono::milliseconds delay, quint64 generation);
    void watchPollStep(quint64 generation);
    Q_INVOKABLE bool startDetailBurst();
    void applyWatchSettings(const WatchSettings &settings);
    // The visible close: the exchange in flight is cut off and the page says so.
    Q_INVOKABLE void closeWatchViewport();
    // The silent final release; nothing is shown or reported afterwards.
    void disposeWatchViewport();

    // The option bar's choices, by index into their item lists.
    Q_INVOKABLE void chooseCaptureBackend(int index);
    Q_INVOKABLE void chooseSizeStep(int index);
    Q_INVOKABLE void chooseJpegQuality(int index);
    Q_INVOKABLE void chooseInterval(int index);
    Q_INVOKABLE void chooseAspectMode(int index);

    WatchViewportState state() const { return m_state; }
    QString stateName() const;
    QString message() const { return m_message; }
    bool isActive() const { return m_active; }
    bool isRequestInFlight() const { return m_requestInFlight; }
    bool isDisposed() const { return m_disposed; }
    quint64 generation() const { return m_generation; }
    const WatchSettings &settings() const { return m_settings; }
    const std::optional<WatchFrame> &lastFrame() const { return m_lastFrame; }
    int failuresInRow() const { return m_failuresInRow; }
    int detailFramesLeft() const { return m_detailFramesLeft; }
    int detailFramesReceived() const { return m_detailFramesReceived; }
    // The delay of the timer that runs the next request; none when no request is due.
    std::optional<std::chrono::milliseconds> scheduledDelay() const;

    bool hasFrame() const { return m_lastFrame.has_value(); }
    QByteArray frameJpeg() const;
    qint64 frameAgeMs() const;
    bool isFrameStale() const;
    QString frameChipText() const;
    QString statusTone() const;
    bool placeholderWarning() const;
    bool canStartDetailBurst() const;
    int detailCooldownSeconds() const;
    QString detailButtonText() const;
    QString trafficLine() const;
    double aspectRatio() const;
    QString captureNote() const;
    bool captureNoteWarning() const;
    QVariantList captureItems() const;
    QVariantList sizeItems() const;
    QVariantList qualityItems() const;
    QVariantList intervalItems() const;
    QVariantList aspectItems() const;
    int captureIndex() const;
    int sizeIndex() const;
    int qualityIndex() const;
    int intervalIndex() const;
    int aspectIndex() const;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> runPollStep(QPointer<WatchViewportController> self,
                                     std::shared_ptr<WatchFrameClient> client,
                                     WatchFetchRequest request, quint64 generation);
    void finishPollStep(const WatchFetchResult &result, bool detail, quint64 generation);
    void acceptFrame(const WatchFrame &frame, bool detail, quint64 generation);
    void handlePending(const WatchFetchResult &result, bool detail, quint64 generation);
    void scheduleAfterFrame(bool detail, quint64 generation);
    void onRecoverableWatchFailure(const QString &message, quint64 generation);
    void stopWatchWithState(WatchViewportState state, WatchViewportEventType type,
                            const QString &message);
    void endDetailBurst();
    bool burstSpanPassed() const;
    std::chrono::milliseconds intervalDelay() const;
    void emitEvent(WatchViewportEventType type, const QString &message,
                   std::optional<WatchFrame> frame = std::nullopt);
    void notify();

    std::shared_ptr<WatchFrameClient> m_client;
    WatchViewportListener m_listener;
    WatchSettings m_settings;
    WatchViewportState m_state = WatchViewportState::offline;
    std::optional<WatchFrame> m_lastFrame;
    QString m_message;
    QTimer m_pollTimer;
    quint64 m_scheduledGeneration = 0;
    QTimer m_viewTick;
    quint64 m_generation = 1;
    int m_failuresInRow = 0;
    bool m_active = false;
    bool m_requestInFlight = false;
    bool m_disposed = false;
    std::optional<QDateTime> m_pendingSince;
    std::optional<QDateTime> m_burstStart;
    std::optional<QDateTime> m_detailCooldownEnd;
    int m_detailFramesLeft = 0;
    int m_detailFramesReceived = 0;
    bool m_lastFrameWasDetail = false;
};

} // namespace kavnir
