#ifndef SORVANE_JOBCONNECT_H
#define SORVANE_JOBCONNECT_H

#include "basejob.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

namespace Sorvane {

/// Connects to the job's finished() and hands the slot the job as the type the operation
/// returned (`ListJob<Category> *` for requestCategories()), so that reading its results needs no
/// cast. The slot is a functor taking that pointer, or a member function of `context` taking it;
/// like QObject::connect(), the connection ends when `context` is destroyed, and the slot runs in
/// the thread of `context`. finished(BaseJob *) itself stays as it is.
/// \code
/// void showCategories(const Sorvane::Provider &provider, QObject *window)
/// {
///     Sorvane::ListJob<Sorvane::Category> *job = provider.requestCategories();
///     Sorvane::connectFinished(job, window, [](Sorvane::ListJob<Sorvane::Category> *done) {
///         for (const Sorvane::Category &category : done->itemList()) {
///             QTextStream(stdout) << category.displayName() << '\n';
///         }
///     });
///     if (job) {
///         job->start();
///     }
/// }
/// \endcode
template<class Job, class Context, class Slot>
QMetaObject::Connection connectFinished(Job *job, const Context *context, Slot &&slot)
{
    static_assert(std::is_base_of_v<BaseJob, Job>, "connectFinished() takes a job");
    static_assert(std::is_base_of_v<QObject, Context>, "the context of a connection is a QObject");
    if (!job) {
        // A null job (arguments that form no request) connects nothing, as QObject::connect() on
        // a null sender does, without the warning.
        return QMetaObject::Connection();
    }
    using Target = std::decay_t<Slot>;
    if constexpr (std::is_member_function_pointer_v<Target>) {
        return QObject::connect(job, &BaseJob::finished, context, [job, context, slot](BaseJob *) {
            std::invoke(slot, const_cast<Context *>(context), job);
        });
    } else {
        static_assert(std::is_invocable_v<Target &, Job *>,
                      "the slot takes the job as the operation returned it");
        // The job itself is the object that emitted: no cast of the signal's argument is needed.
        return QObject::connect(
            job, &BaseJob::finished, context,
            [job, slot = Target(std::forward<Slot>(slot))](BaseJob *) mutable { slot(job); });
    }
}

/// The same without a context: the connection lives as long as the job, and the slot runs in the
/// job's thread.
template<class Job, class Slot> QMetaObject::Connection connectFinished(Job *job, Slot &&slot)
{
    return connectFinished(job, static_cast<const QObject *>(job), std::forward<Slot>(slot));
}

} // namespace Sorvane

#endif
