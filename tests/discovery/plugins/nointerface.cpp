// A plugin named like the platform plugin whose root object does not offer the platform
// interface: the provider manager must fall back to the built-in platform.

#include <QObject>

class NoInterface : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.telvo.Sorvane.Unrelated/1.0")
};

#include "nointerface.moc"
