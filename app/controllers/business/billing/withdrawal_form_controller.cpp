/*
 * Holds one withdrawal sheet on top of a PaymentsController. setController wires the form to the
 * controller's bank, busy and currency signals and picks the first offered account. setAmountText
 * parses the amount, clears the unconfirmed mark and either drops a pending fee lookup or starts
 * lookUpFee. lookUpFee sets the fee as known or failed. submit runs submitTask under a guard: the
 * task validates in a fixed order and calls the controller's withdraw. An Unknown outcome sets
 * m_unconfirmed, which blocks canSubmit until the account or the amount changes.
 */
#include "controllers/business/billing/withdrawal_form_controller.h"

#include "api/payments_api.h"
#include "controllers/guarded_action.h"
#include "controllers/business/billing/payments_controller.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "helpers/outside_values.h"
#include "models/listing_record.h"

using namespace Qt::StringLiterals;

WithdrawalFormController::WithdrawalFormController(QObject* parent) : QObject(parent) {}

void WithdrawalFormController::setController(PaymentsController* controller)
{
    if (m_controller == controller)
        return;
    // This removes every connection from the old controller to this form, so its signals stop
    // reaching it.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        // If the selected id is no longer offered, the selection falls to the first choice, or to
        // empty when there are none; setSelectedBankId then also clears the unconfirmed mark.
        connect(m_controller, &PaymentsController::banksChanged, this, [this] {
            emit bankChoicesChanged();
            // The account chosen stays while it is still offered.
            const QVariantList choices = bankChoices();
            for (const QVariant& c : choices)
                if (c.toMap().value(u"id"_s).toString() == m_selectedBankId)
                    return;
            setSelectedBankId(choices.isEmpty() ? QString() : choices.first().toMap().value(u"id"_s).toString());
        });
        // canSubmit reads isWithdrawing, so its busy changes are relayed here.
        connect(m_controller, &PaymentsController::isWithdrawingChanged, this, &WithdrawalFormController::canSubmitChanged);
        // currency() reads the controller, so a currency change is announced through
        // controllerChanged.
        connect(m_controller, &PaymentsController::selectedCurrencyChanged, this,
                &WithdrawalFormController::controllerChanged);
    }
    const QVariantList choices = bankChoices();
    // This assigns the field directly rather than calling setSelectedBankId, so m_unconfirmed is
    // left as it was. The four signals below are emitted even when nothing changed.
    m_selectedBankId = choices.isEmpty() ? QString() : choices.first().toMap().value(u"id"_s).toString();
    emit controllerChanged();
    emit bankChoicesChanged();
    emit selectedBankIdChanged();
    emit canSubmitChanged();
}

QVariantList WithdrawalFormController::bankChoices() const
{
    QVariantList out;
    if (!m_controller)
        return out;
    for (const QVariant& b : m_controller->verifiedBanks()) {
        const QVariantMap bank = b.toMap();
        const QVariant id = bank.value(u"id"_s);
        // The id is normalised to text so it compares with m_selectedBankId as a string.
        const QString idText = ListingRecord::idLike(id).value_or(id.toString());
        out.append(QVariantMap{
            {u"id"_s, idText},
            {u"label"_s, bank.value(u"bank_name"_s).toString() + u" ("_s + bank.value(u"account_number"_s).toString()
                             + u")"_s},
        });
    }
    return out;
}

void WithdrawalFormController::setSelectedBankId(const QString& id)
{
    if (m_selectedBankId == id)
        return;
    m_selectedBankId = id;
    emit selectedBankIdChanged();
    // Another account is another withdrawal.
    setUnconfirmed(false);
}

void WithdrawalFormController::setUnconfirmed(bool on)
{
    if (m_unconfirmed == on)
        return;
    m_unconfirmed = on;
    emit canSubmitChanged();
}

void WithdrawalFormController::calculatingChanged()
{
    emit feeChanged();
    emit canSubmitChanged();
}

QString WithdrawalFormController::currency() const
{
    return m_controller ? m_controller->selectedCurrency() : QString();
}

bool WithdrawalFormController::canSubmit() const
{
    // With no controller this is false; the later checks in submitTask rely on that to use
    // m_controller.
    return m_controller && !m_controller->isWithdrawing() && !m_calculating && !m_submitting && !m_unconfirmed;
}

QString WithdrawalFormController::amountLine(qint64 minor) const
{
    return PaymentsController::formatAmount(currency(), minor);
}

void WithdrawalFormController::setFeeState(qint64 fee, bool known, bool failed)
{
    if (fee == m_feeCents && known == m_feeKnown && failed == m_feeFailed)
        return;
    m_feeCents = fee;
    m_feeKnown = known;
    m_feeFailed = failed;
    emit feeChanged();
}

void WithdrawalFormController::setAmountText(const QString& text)
{
    if (text == m_amountText)
        return;
    m_amountText = text;
    // m_amountCents may be 0 or negative here; the amountCents() getter clamps it for display and
    // totals.
    m_amountCents = PaymentsController::amountCentsOf(text);
    emit amountChanged();
    // A new amount is a new withdrawal.
    setUnconfirmed(false);
    if (m_amountCents <= 0) {
        // Nothing to look up; a lookup still on its way is dropped.
        m_tasks.supersede(m_feeLookups, m_calculating);
        // An empty or non-positive amount resets the fee to 0, neither known nor failed.
        setFeeState(0, false, false);
        return;
    }
    // The previous fee value stays while it is marked unknown. For example, with a prior fee of
    // 150 and a new amount of 10000, the total shows 10150 until the answer arrives.
    setFeeState(m_feeCents, false, false);
    startDetached(lookUpFee(m_amountCents, currency()), u"WithdrawalFormController"_s);
}

QCoro::Task<void> WithdrawalFormController::lookUpFee(qint64 amountCents, QString currency)
{
    // Only the answer for the amount now in the field counts.
    TaskGuard guard = m_tasks.latest(m_feeLookups, m_calculating);
    if (!guard)
        co_return;
    std::optional<qint64> fee;
    try {
        auto request = PaymentsApi::getWithdrawalFee(amountCents, currency);
        const Json answer = co_await std::move(request);
        if (answer.is_object() && jsonText(answer, "status") == u"success"_s) {
            const auto data = answer.find("data");
            if (data != answer.end() && !data->is_null()) {
                // No fee named is no fee; a fee that is not an amount leaves
                // it unknown (never a wrong total).
                const Json* value = Outside::memberOf(*data, "transfer_fee_cents");
                // A missing member gives a fee of 0. A member that is present but not a whole
                // amount gives nullopt, which ends as "failed".
                fee = Outside::isAbsent(value) ? std::optional<qint64>(0) : Outside::wholeAmount(*value);
                if (!fee)
                    debugLog(u"WithdrawalFormController: the transfer fee is not an amount"_s);
            }
        }
    } catch (const std::exception& e) {
        // An exception leaves fee empty, so the fee state below becomes failed.
        debugLog(u"WithdrawalFormController: the transfer fee could not be looked up: "_s + QString::fromUtf8(e.what()));
    }
    // A newer lookup or a closed scope during the await turns the guard false, and this answer is
    // discarded.
    if (!guard)
        co_return;
    if (fee)
        setFeeState(*fee, true, false);
    else
        setFeeState(m_feeCents, false, true);
}

void WithdrawalFormController::submit()
{
    startDetached(
        [](WithdrawalFormController* self, TaskGuard guard) -> QCoro::Task<void> {
            if (!guard)
                co_return;
            auto task = self->submitTask();
            const bool accepted = co_await std::move(task);
            // finished is emitted only if the guard still holds after the await and the backend
            // accepted.
            if (guard && accepted)
                emit self->finished(true);
        }(this, m_tasks.start()),
        u"WithdrawalFormController"_s);
}

QCoro::Task<bool> WithdrawalFormController::submitTask()
{
    // A press while a withdrawal runs, the fee is being looked up or the
    // last one's outcome is unknown does nothing.
    if (!canSubmit())
        co_return false;
    // The checks run in order and the first failure returns with its own message: amount, account,
    // fee known, balance readable, then the total against the balance.
    if (m_amountCents <= 0) {
        ToastHelper::showError(u"Invalid amount"_s);
        co_return false;
    }
    if (m_selectedBankId.isEmpty()) {
        ToastHelper::showError(u"Please select a bank account"_s);
        co_return false;
    }
    if (!m_feeKnown) {
        // The lookup failed: ask again, and the total is known once it answers.
        ToastHelper::showError(u"The transfer fee could not be calculated. Please try again."_s);
        startDetached(lookUpFee(m_amountCents, currency()), u"WithdrawalFormController"_s);
        co_return false;
    }
    if (m_controller->balanceUnavailable()) {
        ToastHelper::showError(PaymentsController::balanceUnavailableText());
        co_return false;
    }
    // Example: amount 10000 and fee 150 against a balance of 10100 gives 10150 > 10100, so the
    // request is refused.
    if (totalDebitCents() > m_controller->balanceCents()) {
        ToastHelper::showError(u"Total debit (amount + fee) exceeds available balance"_s);
        co_return false;
    }
    // m_submitting is held from here, which keeps canSubmit false while the request runs.
    TaskGuard guard = m_tasks.start(m_submitting);
    if (!guard)
        co_return false;
    auto request = m_controller->withdraw(m_selectedBankId, m_amountCents);
    const ActionOutcome::Kind outcome = co_await std::move(request);
    // If the guard was lost during the await, nothing is marked, even for an Unknown outcome.
    if (!guard)
        co_return false;
    if (outcome == ActionOutcome::Unknown) {
        // It may have been made: not offered again as if nothing happened.
        setUnconfirmed(true);
        emit unconfirmedSubmission();
    }
    // Kinds other than Accepted and Unknown return false without setting the unconfirmed mark.
    co_return outcome == ActionOutcome::Accepted;
}
