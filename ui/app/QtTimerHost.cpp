#include "ui/app/QtTimerHost.h"

#include <QTimer>

CQtTimerHost::CQtTimerHost() = default;

CQtTimerHost::~CQtTimerHost() = default;

int CQtTimerHost::Repeat(std::chrono::milliseconds period, Job job)
{
    return Add(period, false, std::move(job));
}

int CQtTimerHost::Once(std::chrono::milliseconds delay, Job job)
{
    return Add(delay, true, std::move(job));
}

int CQtTimerHost::Add(std::chrono::milliseconds interval, bool once, Job job)
{
    const int id = ++lastId;
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::CoarseTimer);
    timer->setSingleShot(once);
    connect(timer.get(), &QTimer::timeout, this, [this, id] { Run(id); });
    timer->start(interval);
    jobs.emplace(id, SJob{std::move(timer), once, std::move(job)});
    return id;
}

void CQtTimerHost::Cancel(int id)
{
    const auto found = jobs.find(id);
    if (found == jobs.end())
        return;
    found->second.timer->stop();
    // A job may cancel itself; its timer goes once its signal has returned.
    found->second.timer.release()->deleteLater();
    jobs.erase(found);
}

void CQtTimerHost::Run(int id)
{
    const auto found = jobs.find(id);
    if (found == jobs.end())
        return;
    if (!found->second.once) {
        const Job job = found->second.job; // it may cancel itself
        job();
        return;
    }
    // A job that runs once is forgotten first: it may add the next one.
    Job job = std::move(found->second.job);
    Cancel(id);
    job();
}
