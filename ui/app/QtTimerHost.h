/*
 * Keeps timed jobs by id: Add stores each with its timer, Run looks it up on timeout, Cancel drops
 * it.
 */
#pragma once

#include "watch/TimerHost.h"

#include <QObject>
#include <map>
#include <memory>

class QTimer;

// The session runner's timers on the UI thread: one QTimer per job.
class CQtTimerHost final : public QObject, public ITimerHost
{
public:
    CQtTimerHost();
    ~CQtTimerHost() override;

    int Repeat(std::chrono::milliseconds period, Job job) override;
    int Once(std::chrono::milliseconds delay, Job job) override;
    void Cancel(int id) override;

private:
    int Add(std::chrono::milliseconds interval, bool once, Job job);
    void Run(int id);

    struct SJob
    {
        std::unique_ptr<QTimer> timer;
        bool once;
        Job job;
    };

    std::map<int, SJob> jobs;
    // Raised before each use: the first id is 1, and a cancelled id is not reused.
    int lastId = 0;
};
