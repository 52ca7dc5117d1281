/*
 * Finds matrices on the network by UDP broadcast and sends them a network configuration. Search
 * broadcasts a request and listens for listenMs; each answer on the search port becomes one
 * FoundMatrix, kept once per MAC. Configure checks and broadcasts a configuration, keeps its
 * target in configuring_, and waits for that target to accept it on the configuration port. Both
 * flows finish through End, which copies the found list into a latest search answer, emits
 * operationEnded and completes the latest open answer.
 */
#include "NetworkEngine.h"

#include "ByteView.h"

NetworkEngine::NetworkEngine(Link& link, Notices& notices, TimerHostFactory& timers,
                             const ProgramSettings& settings, QObject* parent)
    : QObject(parent), link_(link), notices_(notices), settings_(settings),
      timers_(timers.CreateTimerHost()), listen_(*timers_), configure_(*timers_)
{
    connect(&link_, &Link::datagramReceived, this, &NetworkEngine::OnDatagram);
    // The listen exchange has no reply matcher, so it ends only by running out; the result depends
    // only on whether anything answered.
    listen_.OnTimeOut([this] {
        if (found_.isEmpty())
            End(Outcome{OutcomeKind::TimedOut, QStringLiteral("No matrix answered the search.")});
        else
            End(Outcome{});
    });
    configure_.OnTimeOut([this] {
        // With the target cleared, an acceptance that arrives after the time-out is ignored.
        configuring_.reset();
        End(Outcome{OutcomeKind::TimedOut,
                    QStringLiteral("The matrix did not accept the configuration.")});
    });
}

bool NetworkEngine::SearchMatrix()
{
    // A new search cancels a listen still running and discards the earlier list.
    listen_.Cancel();
    found_.clear();
    // If the broadcast cannot be sent the search ends at once as LinkDown, and Search starts no
    // listen.
    if (link_.Broadcast(kSearchPort, QByteArray(1, char(kSearchRequestByte))))
        return true;
    notices_.ShowMessage(NoticeKind::SearchFailed);
    End(Outcome{OutcomeKind::LinkDown,
                QStringLiteral("The UDP socket for the search could not be made.")});
    return false;
}

std::shared_ptr<FoundMatricesAnswer> NetworkEngine::Search(int listenMs)
{
    // The answer is opened before sending, so a failed broadcast already completes it through End.
    auto answer = answers_.Open<FoundMatricesAnswer>();
    if (SearchMatrix())
        listen_.Start(ExchangePlan{{listenMs}}, {});
    return answer;
}

void NetworkEngine::End(const Outcome& outcome)
{
    if (auto* search = answers_.Latest<FoundMatricesAnswer>())
        search->found = found_;
    emit operationEnded(outcome);
    // Listeners see operationEnded before the answer is completed.
    answers_.FinishLatest(outcome);
}

QString NetworkEngine::SendNetConfig(NetConfigForm form)
{
    return SendConfiguration(std::move(form)).problem;
}

NetworkEngine::ConfigSend NetworkEngine::SendConfiguration(NetConfigForm form)
{
    // Whatever the caller set, loopback is allowed only when the configured broadcast address is a
    // loopback one.
    form.allowLoopback = AllowsLoopback();
    const NetConfigCheck check = CheckNetConfig(form);
    if (!check.request)
        return {QString::fromStdString(check.error), false};
    // The target is stored before sending; configurationSent is emitted even when the broadcast
    // failed.
    configuring_ = check.request->target;
    const bool sent =
        link_.Broadcast(kNetConfigPort, AsByteView(EncodeNetConfig(*check.request)).toByteArray());
    emit configurationSent();
    return {{}, sent};
}

std::shared_ptr<Answer> NetworkEngine::Configure(NetConfigForm form, int waitMs)
{
    auto answer = answers_.Open<Answer>();
    // Cancelling first keeps an earlier wait from timing out and ending this configuration.
    configure_.Cancel();
    const ConfigSend send = SendConfiguration(std::move(form));
    if (!send.problem.isEmpty()) {
        End(Outcome{OutcomeKind::InvalidInput, send.problem});
        return answer;
    }
    if (!send.sent) {
        configuring_.reset();
        End(Outcome{OutcomeKind::LinkDown,
                    QStringLiteral("The UDP socket for the configuration could not be made.")});
        return answer;
    }
    configure_.Start(ExchangePlan{{waitMs}}, {});
    return answer;
}

bool NetworkEngine::AllowsLoopback() const
{
    return IsLoopbackIpv4(settings_.broadcastAddress);
}

void NetworkEngine::OnDatagram(quint16 port, const QByteArray& datagram)
{
    if (port == kSearchPort)
        OnSearchAnswer(datagram);
    else if (port == kNetConfigPort)
        OnConfigurationAnswer(datagram);
}

void NetworkEngine::OnSearchAnswer(const QByteArray& datagram)
{
    // The request itself comes back too: a lone 61 is no answer.
    const auto answer = DecodeSearchAnswer(AsBytes(datagram));
    // "This network", multicast and broadcast addresses are no matrix's; and
    // a flood of forged answers fills no more than the list holds.
    if (!answer || answer->ip[0] == 0 || answer->ip[0] >= kFirstMulticastOctet ||
        found_.size() >= kMaxFound)
        return;
    const FoundMatrix matrix{QStringLiteral("%1.%2.%3.%4")
                                 .arg(answer->ip[0])
                                 .arg(answer->ip[1])
                                 .arg(answer->ip[2])
                                 .arg(answer->ip[3]),
                             QString::fromStdString(MacDigits(answer->mac))};
    // Duplicates are found by MAC only, so a matrix that answers again from a new address keeps
    // its first entry.
    for (const FoundMatrix& known : found_) {
        if (known.mac == matrix.mac)
            return; // one matrix answering twice is one entry
    }
    found_ << matrix;
    emit matrixFound(matrix);
}

void NetworkEngine::OnConfigurationAnswer(const QByteArray& datagram)
{
    // Only the configured matrix's acceptance counts; the request itself,
    // coming back with FF, does not.
    const auto answer = DecodeNetConfig(AsBytes(datagram));
    // A reply counts only when a configuration is pending, it decodes, its target matches and its
    // status is the accepted one.
    if (!configuring_ || !answer || answer->target != *configuring_ ||
        answer->status != kNetConfigAccepted)
        return;
    configuring_.reset();
    // Finishing the exchange stops its time-out, so it cannot also end this configuration.
    configure_.Finish();
    emit configurationAccepted();
    End(Outcome{});
}
