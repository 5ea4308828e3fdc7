/*
 * Makes a job's outcome into the exception its future fails with, and supplies the outcome
 * reported when an operation built no job to start.
 */
#include "jobfuture.h"

namespace Sorvane {

namespace {

QByteArray describe(const Metadata &metadata)
{
    const QString text =
        metadata.message().isEmpty() ? metadata.statusString() : metadata.message();
    // The text goes in last, so a "%1" inside a server's message stays as it is.
    return QStringLiteral("status %1: %2").arg(metadata.statusCode()).arg(text).toUtf8();
}

} // namespace

JobFailure::JobFailure(const Metadata &metadata) : m_metadata(metadata), m_what(describe(metadata))
{}

JobFailure::~JobFailure() = default;

JobFailure::JobFailure(const JobFailure &other) = default;

JobFailure &JobFailure::operator=(const JobFailure &other) = default;

Metadata JobFailure::metadata() const { return m_metadata; }

const char *JobFailure::what() const noexcept { return m_what.constData(); }

void JobFailure::raise() const { throw *this; }

JobFailure *JobFailure::clone() const { return new JobFailure(*this); }

Metadata Internal::noJobMetadata()
{
    // The status code stays 0, so errorString() gives "The request failed before an answer
    // arrived: " and then this text.
    Metadata metadata;
    metadata.setError(Metadata::TransportError);
    metadata.setStatusString(QStringLiteral(
        "No request was sent: the operation could not build one from its arguments"));
    return metadata;
}

QFuture<Metadata> toFuture(BaseJob *job)
{
    return Internal::bindFuture<Metadata>(job, [](BaseJob *done) { return done->metadata(); });
}

} // namespace Sorvane
