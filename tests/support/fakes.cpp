#include "support/fakes.h"

namespace yd::test {

QString MemorySettingsStore::fullKey(const QString& application, const QString& section,
                                     const QString& key)
{
    return application + u'/' + section + u'/' + key;
}

QString MemorySettingsStore::value(const QString& application, const QString& section,
                                   const QString& key, const QString& defaultValue) const
{
    return values.value(fullKey(application, section, key), defaultValue);
}

void MemorySettingsStore::setValue(const QString& application, const QString& section,
                                   const QString& key, const QString& value)
{
    values.insert(fullKey(application, section, key), value);
}

void MemorySettingsStore::remove(const QString& application, const QString& section,
                                 const QString& key)
{
    values.remove(fullKey(application, section, key));
}

} // namespace yd::test
