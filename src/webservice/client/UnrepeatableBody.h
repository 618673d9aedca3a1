#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkRequest;

// A request body that can be read once, from its start to its end, and never
// again. Qt's HTTP layer sends a request anew by itself when its connection
// closes before the answer has come, but only after rewinding the body: one
// that refuses to rewind turns that resend into the failure of the request
// (QNetworkReply::ContentReSendError). A request that changes data is sent
// this way, since the main computer may have stored it already.
//
// Qt reads it on the thread that sent the request, through the reply's own
// calls; it must outlive the reply. Qt takes it as it is only when the
// request announces its length and asks not to buffer the upload, so sending
// one is left to prepare().
class UnrepeatableBody final : public QIODevice {
public:
    explicit UnrepeatableBody(QByteArray body);

    // Marks the request so that Qt reads this body as it is instead of a
    // copy it could rewind.
    void prepare(QNetworkRequest& request) const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maximumSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_body;
    qint64 m_position = 0;
};
