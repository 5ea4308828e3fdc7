#ifndef SORVANE_ACHIEVEMENT_H
#define SORVANE_ACHIEVEMENT_H

#include "parser.h"
#include "sorvane_global.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace Sorvane {

class AchievementPrivate;

/// An achievement that a content item defines, with the user's progress towards it.
class SORVANE_EXPORT Achievement
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString contentId READ contentId WRITE setContentId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QString explanation READ explanation WRITE setExplanation)
    Q_PROPERTY(int points READ points WRITE setPoints)
    Q_PROPERTY(QUrl image READ image WRITE setImage)
    Q_PROPERTY(QStringList dependencies READ dependencies WRITE setDependencies)
    Q_PROPERTY(Sorvane::Achievement::Visibility visibility READ visibility WRITE setVisibility)
    Q_PROPERTY(Sorvane::Achievement::Type type READ type WRITE setType)
    Q_PROPERTY(QStringList options READ options WRITE setOptions)
    Q_PROPERTY(int steps READ steps WRITE setSteps)
    Q_PROPERTY(QVariant progress READ progress WRITE setProgress)
    SORVANE_DECLARE_RECORD(Achievement)

public:
    /// The kind of progress: a float, a number of steps, one step's name, or the names reached.
    /// The fixed underlying type keeps any number a caller or a cast puts in well-defined.
    enum Type : int {
        Flowing = 0,    ///< "flowing": progress() is a float
        Stepped = 1,    ///< "stepped": progress() is the number of steps reached, an int
        NamedSteps = 2, ///< "namedsteps": progress() is the name of the step reached
        Set = 3         ///< "set": progress() is the list of the names reached
    };
    Q_ENUM(Type)
    /// Who may see the achievement.
    enum Visibility : int {
        Visible = 0,    ///< "visible": anyone may see it
        Dependents = 1, ///< "dependents": seen once the achievements it depends on are reached
        Secret = 2      ///< "secret": seen only once it is reached
    };
    Q_ENUM(Visibility)

    /// Reads "achievement" elements. Progress is read by the type met before it.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Achievement>
    {
    public:
        QStringList xmlElement() const override;
        Achievement parseXml(QXmlStreamReader &xml) override;
    };

    /// The type of an OCS word ("stepped"); Flowing for any other text.
    static Type stringToAchievementType(const QString &achievementType);
    /// The OCS word of a type; empty for a value that is not one.
    static QString achievementTypeToString(Type type);
    /// The visibility of an OCS word ("secret"); Visible for any other text.
    static Visibility stringToAchievementVisibility(const QString &achievementVisibility);
    /// The OCS word of a visibility; empty for a value that is not one.
    static QString achievementVisibilityToString(Visibility visibility);

    /// The server's id of the achievement.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The content item that owns the achievement ("content_id").
    ///@{
    QString contentId() const;
    void setContentId(const QString &contentId);
    ///@}
    /// The name to show to users.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// What the achievement is.
    ///@{
    QString description() const;
    void setDescription(const QString &description);
    ///@}
    /// How to reach the achievement.
    ///@{
    QString explanation() const;
    void setExplanation(const QString &explanation);
    ///@}
    /// The points the achievement is worth.
    ///@{
    int points() const;
    void setPoints(int points);
    ///@}
    /// Its picture. Adding and editing send a local file's path, any other address as it stands.
    ///@{
    QUrl image() const;
    void setImage(const QUrl &image);
    ///@}
    /// Ids of the achievements this one depends on.
    ///@{
    QList<QString> dependencies() const;
    void setDependencies(const QList<QString> &dependencies);
    ///@}
    /// Appends an id, also one already listed.
    void addDependency(const QString &dependency);
    /// Removes the first equal entry only.
    void removeDependency(const QString &dependency);
    /// Who may see the achievement.
    ///@{
    Visibility visibility() const;
    void setVisibility(Visibility visibility);
    ///@}
    /// The kind of progress, which decides how progress() is read.
    ///@{
    Type type() const;
    void setType(Type type);
    ///@}
    /// The option texts, in the order the server listed them.
    ///@{
    QList<QString> options() const;
    void setOptions(const QList<QString> &options);
    ///@}
    /// Appends a text, also one already listed.
    void addOption(const QString &option);
    /// Removes the first equal entry only.
    void removeOption(const QString &option);
    /// The number of steps.
    ///@{
    int steps() const;
    void setSteps(int steps);
    ///@}
    /// The user's progress: a float, int, QString or QStringList, as type() says; invalid when
    /// the answer held none.
    ///@{
    QVariant progress() const;
    void setProgress(const QVariant &progress);
    ///@}

    /// True when the achievement has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Achievement)
Q_DECLARE_METATYPE(Sorvane::Achievement)

#endif
