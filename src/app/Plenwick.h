#pragma once

#include <QDir>
#include <QJsonArray>
#include <QWizard>

#include <memory>

class Questionnaire;

class Plenwick : public QWizard
{
    Q_OBJECT

public:
    explicit Plenwick(QWidget* parent = nullptr);
    ~Plenwick() override;

    void rebuildInputPages(const QJsonArray& pages, const QDir& uiDir);

    int introPageId = 0;
    int loadPageId = 1;
    int finishPageId = 2;
    int inputPageCount = 0;

    // The wizard logo: "logo.png" of the template pack folder, else the built-in one.
    static QPixmap logoPixmap();

public slots:
    void help();
    void settings();

private:
    // The model behind the input pages; replaced by every rebuild.
    std::unique_ptr<Questionnaire> m_questionnaire;
};
