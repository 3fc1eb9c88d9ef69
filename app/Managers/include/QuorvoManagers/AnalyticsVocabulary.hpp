/*
 * Ties three scoped enumerations to fixed texts by way of constant tables, so callers pass a typed
 * case and the text itself is written in one place. Each enumeration has its own specialisation of
 * platform::RawRepresentable, whose pairs serve the conversion from case to text and from text
 * back to case. The overloads of rawValue beside the enumerations offer the first direction as an
 * owned string. The tables are compile-time constants, so there is no state to set up and no order
 * of calls to keep. A new case needs three matching edits: the enumerator, its row in the table
 * and the array's length.
 */
#pragma once
// The names the application reports through the analytics manager:
// `AnalyticsEvent` (user actions and milestones), `AnalyticsScreen` (screen
// views) and `AdjustKey` (event tokens of the attribution service). A case's
// raw value is exactly the text that leaves the device; construction from a
// text compares it exactly (letter case included) and gives no case for any
// other text. The review-prompt counters and the remote tables
// "trigger_events" and "custom_review_trigger_events" name events by these
// raw values.
//
//   platform::rawValue(AnalyticsEvent::callRecordingButton)        // "call_recording_button"
//   platform::fromRawValue<AnalyticsScreen>("empty")               // AnalyticsScreen::empty
//
// "screen_recording_log", "screen_memo_recording" and "screen_main" are both
// events and screens: they stay separate cases of separate enumerations and
// go to different channels (an event versus a screen view).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace quorvo::managers {

// Enumerators carry no explicit values, so their numbers shift when one is inserted or moved;
// store or send the text, not the number. The names are internal and can be changed together with
// their table rows, while a changed text breaks the match with remote tables and counters that use
// the old one.
enum class AnalyticsEvent {
    // Being first, this case has the value 0, so a value-initialised AnalyticsEvent{} is a real
    // event and not a neutral one. Use std::optional where "no event" must be expressible.
    shareAudioCta,
    firstRecording,
    audioPlayerRewind,
    audioPlayerFastForward,
    audioPlayerPause,
    audioPlayerPlay,
    audioPlayerPlaybackSpeed,
    audioPlayerShare,
    audioPlayerSwipeDown,
    // Easily confused with the next case: this one sends "selected_recording_transcription_CTA",
    // the next "selected_recording_transcribe_CTA".
    audioPlayerTranscriptionCTA,
    audioPlayerTranscribeCTA,
    audioPlayerViewTranscription,
    settingsFacebook,
    settingsRate,
    settingsTwitter,
    // The letter case of a name does not predict that of its text. This one ends in "_cta", as
    // does conferenceActivationCTA, whereas audioPlayerTranscribeCTA ends in "_CTA"; the exact
    // comparison makes the difference matter.
    allowTrackingScreenCta,
    allowTrackingScreenReviewLater,
    allowTrackingScreenAllowTracking,
    allowTrackingScreenAskNotToTrack,
    reviewAlertShow,
    reviewAlertClose,
    reviewAlertTapGreat,
    reviewAlertTapOkey,
    reviewAlertTapNotOkey,
    reviewAlertTapUnableRecordIncomingCalls,
    reviewAlertTapUnableRecordOutgoingCalls,
    reviewAlertTapCantAccessRecordedCalls,
    reviewAlertTapCantTranscribeCalls,
    reviewAlertTapRecordingLineUnavailable,
    reviewAlertTapResolvedIssue,
    reviewAlertTapHavingDifferentIssue,
    reviewAlertTapShowFAQ,
    mainRecordingButton,
    memoRecordingButton,
    callRecordingButton,
    mainPlayButton,
    mainTutorialButton,
    mainIntiateButton,
    mainSettings,
    recordingSaved,
    // An enumerator holds no data, so a count has to travel in the parameters passed to
    // AnalyticsManager::trackEvent.
    recordingsAbsoluteCount,
    // Sends "screen_recording_log", the text that AnalyticsScreen::screenRecordingLog also has.
    // The enumeration's type, not the text, tells the two apart.
    recordingTab,
    // Shares "screen_memo_recording" with AnalyticsScreen::memoRecordingScreen, not with
    // screenVoiceMemoLog, whose text is "screen_voice_memo_log".
    memoTab,
    screenMain,
    selectRecording,
    swipeRecoding,
    swipeDelete,
    swipeLabel,
    swipeShare,
    closeRecordingLog,
    acrExploreCTA,
    // The switch's new state is part of the event name, so on and off are two events. acrInfo's
    // text starts with the same "Automatic_Call_Recording_Toggle_", so a filter on that prefix
    // picks it up as well.
    acrToggleON,
    acrToggleOFF,
    acrInfo,
    acrMergeInfo,
    acrCallNowAndRecord,
    acrHighRate,
    // Sends "screen_gcal_login", which differs from the screen case screenCalendarLogin with
    // "screen_calendar_login"; calendarMain and screenCalendarMain differ in the same way. Neither
    // text converts to a case of the other enumeration.
    googleLogin,
    calendarMain,
    enterPhoneBack,
    enterPhoneCountrySelector,
    smsCodeBack,
    smsCodeNotReceived,
    consentTerms,
    consentPrivacy,
    consentAccepted,
    permissionPushToggle,
    permissionPushAllow,
    permissionPushDeny,
    permissionContactsToggle,
    permissionContactsAllow,
    permissionContactsDeny,
    contactsReason,
    tutorialPlayOutbound,
    tutorialPlayIncoming,
    tutorialPlayACR,
    tutorialDismiss,
    // Its text is the one AnalyticsManager::trackEnterNumber documents for its
    // once-per-installation event. The attribution token for the same milestone is a separate
    // value, AdjustKey::enterNumberKey.
    enterPhoneNumber,
    transcriptionShare,
    transcriptionEdit,
    transcriptionSave,
    transcriptionBack,
    transcriptionSearch,
    transcriptionLanguagesBack,
    conferenceActivationCTA,
    conferenceActivationClose,
    conferenceActivationSMS,
    settingsAccessNumber,
    settingsSelectLanguage,
    settingsLogout,
    settingsPhoneLaw,
    recordingDisclaimerCancel,
    recordingDisclaimerAgree,
    settingsAppReferral,
    settingsCallTutorial,
    settingsClose,
    // The texts of this case, settingsFAQ and settingsTerms start with "support_", not
    // "settings_": "support_pp", "support_faqs" and "support_tos". A search by the "settings_"
    // prefix misses them.
    settingsPrivacy,
    settingsFAQ,
    settingsTerms,
    settingsAccessNumberBack,
    settingsSelectAccessNumber,
    settingsAccountBack,
    folderCTA,
    addRecordingCellCTA,
    createFolderCTA,
    closeRecordingFolderCreation,
    folderCreatedCTA,
    mainScreenFolderDismiss,
    mainScreenCreateFolderCTA,
    // The text ends in "_added_to_folder_successful" although the name reads like a button, so
    // check what a call site reports before reusing the case.
    mainScreenAddToFolderCTA,
};

/// `empty` is every screen's default analytics screen and is never reported.
enum class AnalyticsScreen {
    // Also the value 0, so a value-initialised AnalyticsScreen{} means no named screen; keep it
    // first. It has a table row like the others, and nothing in this header filters it out, so the
    // code that reports screens has to hold it back.
    empty,
    consentScreen,
    enterPhoneNumberScreen,
    screenResendSms,
    enterSmsVerificationScreen,
    accessNumbersScreen,
    permissionScreen,
    tutorialScreen,
    mainScreen,
    phoneRecordingScreen,
    memoRecordingScreen,
    settingsScreen,
    // Not the same as settingsAccount below: this one is "account_settings", that one
    // "settings_account". supportScreen ("screen_support") and settingsSupport
    // ("settings_support") are a similar pair.
    accountSettings,
    supportScreen,
    screenPhoneRecordingDisclaimer,
    screenTranscriptionLanguage,
    settingsAccount,
    settingsSupport,
    accountEmail,
    screenCalendarLogin,
    screenCalendarMain,
    screenRecordingLog,
    screenVoiceMemoLog,
    screenSelectedRecording,
    screenShareRecording,
    screenRecordingTranscription,
    screenAllowTracking,
    acrSettingsScreen,
    acrDialpadScreen,
    folderCreationScreen,
    recordingFolderScreen,
};

/// Event tokens issued by the attribution service for this application
/// (deployment values: six lower-case letters and digits).
enum class AdjustKey {
    // AnalyticsManager::trackLaunch is documented as sending one event per call, so keeping to one
    // per launch rests on its caller.
    launchKey,       // the launch event, once per launch
    // The once-per-device limit is not kept here: AnalyticsManager documents a stored flag,
    // didTriggerEnterNumberEvent, for it.
    enterNumberKey,  // the first successful phone-number entry on the device
};

/// The raw value of a case (the text that leaves the device).
std::string rawValue(AnalyticsEvent event);
// The overloads are told apart by the enumeration alone, as scoped enumerations do not convert to
// one another. Passing screenMain or mainScreen therefore picks different overloads, yet both
// texts are "screen_main".
std::string rawValue(AnalyticsScreen screen);
// Returned by value like the others, so the caller owns the string and may keep it beyond the
// call.
std::string rawValue(AdjustKey key);

}  // namespace quorvo::managers

namespace platform {

// A specialisation has to be declared in a namespace enclosing the primary template, hence the
// move from quorvo::managers to platform. It must also be visible before the first use that would
// instantiate the template for this enumeration, which keeping it beside the enumeration ensures.
template <>
struct RawRepresentable<quorvo::managers::AnalyticsEvent> {
    using enum quorvo::managers::AnalyticsEvent;
    // The length is written by hand and must equal the number of enumerators, now 110. A surplus
    // row fails to compile, but a missing one does not: the array's tail is then value-initialised
    // to {shareAudioCta, ""}, a second entry for the first case. Each text occurs once here, which
    // the way back from text to case depends on. The views point at string literals, so they stay
    // valid for the whole run.
    static constexpr std::array<std::pair<quorvo::managers::AnalyticsEvent, std::string_view>, 110> cases{{
        {shareAudioCta, "share_audio_file_CTA"},
        {firstRecording, "event_first_recording_initiated"},
        {audioPlayerRewind, "selected_recording_rewind"},
        {audioPlayerFastForward, "selected_recording_fastforward"},
        {audioPlayerPause, "selected_recording_pause"},
        {audioPlayerPlay, "selected_recording_play"},
        {audioPlayerPlaybackSpeed, "selected_recording_playback_speed"},
        {audioPlayerShare, "selected_recording_share"},
        {audioPlayerSwipeDown, "selected_recording_swipe_down"},
        {audioPlayerTranscriptionCTA, "selected_recording_transcription_CTA"},
        {audioPlayerTranscribeCTA, "selected_recording_transcribe_CTA"},
        {audioPlayerViewTranscription, "selected_recording_view_transcription"},
        {settingsFacebook, "settings_facebook"},
        {settingsRate, "settings_rate"},
        {settingsTwitter, "settings_twitter"},
        {allowTrackingScreenCta, "allow_tracking_screen_cta"},
        {allowTrackingScreenReviewLater, "allow_tracking_screen_review_later"},
        {allowTrackingScreenAllowTracking, "allow_tracking_screen_allow_tracking"},
        {allowTrackingScreenAskNotToTrack, "allow_tracking_screen_ask_not_to_track"},
        {reviewAlertShow, "review_alert_show"},
        {reviewAlertClose, "review_alert_close"},
        {reviewAlertTapGreat, "review_alert_tap_great"},
        {reviewAlertTapOkey, "review_alert_tap_okay"},
        {reviewAlertTapNotOkey, "review_alert_tap_not_okay"},
        {reviewAlertTapUnableRecordIncomingCalls, "review_alert_tap_unable_recording_incoming_calls"},
        {reviewAlertTapUnableRecordOutgoingCalls, "review_alert_tap_unable_recording_outgoing_calls"},
        {reviewAlertTapCantAccessRecordedCalls, "review_alert_tap_cant_access_recorded_calls"},
        {reviewAlertTapCantTranscribeCalls, "review_alert_tap_cant_transcribe_calls"},
        {reviewAlertTapRecordingLineUnavailable, "review_alert_tap_recording_line_unavailable"},
        {reviewAlertTapResolvedIssue, "review_alert_tap_i_resolved_my_issue"},
        {reviewAlertTapHavingDifferentIssue, "review_alert_tap_having_different_issue"},
        {reviewAlertTapShowFAQ, "review_alert_tap_show_faq"},
        {mainRecordingButton, "main_recording_button"},
        {memoRecordingButton, "memo_recording_button"},
        {callRecordingButton, "call_recording_button"},
        {mainPlayButton, "main_play_button"},
        {mainTutorialButton, "main_tutorial_CTA"},
        {mainIntiateButton, "main_intiate_call"},
        {mainSettings, "main_settings"},
        {recordingSaved, "recording_saved"},
        {recordingsAbsoluteCount, "recordings_absolute_count"},
        {recordingTab, "screen_recording_log"},
        {memoTab, "screen_memo_recording"},
        {screenMain, "screen_main"},
        {selectRecording, "select_recording"},
        {swipeRecoding, "swipe_recording"},
        {swipeDelete, "swipe_delete"},
        {swipeLabel, "swipe_label"},
        {swipeShare, "swipe_share"},
        {closeRecordingLog, "close_recording_log"},
        {acrExploreCTA, "ACR_Explore_now_CTA"},
        {acrToggleON, "Automatic_Call_Recording_Toggle_ON"},
        {acrToggleOFF, "Automatic_Call_Recording_Toggle_OFF"},
        {acrInfo, "Automatic_Call_Recording_Toggle_More_Info"},
        {acrMergeInfo, "3_ways_Conference_Call_More_Info"},
        {acrCallNowAndRecord, "Call_Now_and_Record"},
        {acrHighRate, "Automatic_Call_Recording_High_Rate"},
        {googleLogin, "screen_gcal_login"},
        {calendarMain, "screen_gcal_main"},
        {enterPhoneBack, "enter_phone_number_back"},
        {enterPhoneCountrySelector, "enter_phone_number_country_selector"},
        {smsCodeBack, "enter_sms_verification_code_back"},
        {smsCodeNotReceived, "enter_sms_verification_code_not_received"},
        {consentTerms, "consent_terms_of_service"},
        {consentPrivacy, "consent_privacy_policy"},
        {consentAccepted, "consent_accepted"},
        {permissionPushToggle, "set_permissions_push_toggle"},
        {permissionPushAllow, "set_permissions_push_allow"},
        {permissionPushDeny, "set_permissions_push_deny"},
        {permissionContactsToggle, "set_permissions_contacts_toggle"},
        {permissionContactsAllow, "set_permissions_contacts_allow"},
        {permissionContactsDeny, "set_permissions_contacts_deny"},
        {contactsReason, "screen_contacts_reason"},
        {tutorialPlayOutbound, "tutorial_play_outbound"},
        {tutorialPlayIncoming, "tutorial_play_incoming"},
        {tutorialPlayACR, "tutorial_play_acr"},
        {tutorialDismiss, "tutorial_dismiss"},
        {enterPhoneNumber, "enter_phone_number"},
        {transcriptionShare, "recording_transcription_share"},
        {transcriptionEdit, "recording_transcription_edit"},
        {transcriptionSave, "recording_transcription_save"},
        {transcriptionBack, "recording_transcription_back"},
        {transcriptionSearch, "recording_transcription_search"},
        {transcriptionLanguagesBack, "transcription_language_back"},
        {conferenceActivationCTA, "conference_activation_cta"},
        {conferenceActivationClose, "conference_activation_close"},
        {conferenceActivationSMS, "conference_activation_by_sms"},
        {settingsAccessNumber, "settings_access_number"},
        {settingsSelectLanguage, "select_language"},
        {settingsLogout, "settings_logout"},
        {settingsPhoneLaw, "settings_phone_rec_laws"},
        {recordingDisclaimerCancel, "recording_disclaimer_cancel"},
        {recordingDisclaimerAgree, "recording_disclaimer_agree"},
        {settingsAppReferral, "settings_app_referral"},
        {settingsCallTutorial, "settings_call_tutorial"},
        {settingsClose, "settings_close"},
        {settingsPrivacy, "support_pp"},
        {settingsFAQ, "support_faqs"},
        {settingsTerms, "support_tos"},
        {settingsAccessNumberBack, "access_number_back"},
        {settingsSelectAccessNumber, "select_access_number"},
        {settingsAccountBack, "account_back"},
        {folderCTA, "Recording_folder_icon"},
        {addRecordingCellCTA, "Adding_recording_to_folder"},
        {createFolderCTA, "Create_a_folder_CTA"},
        {closeRecordingFolderCreation, "Close_Recording_folder"},
        {folderCreatedCTA, "Recording_folder_created"},
        {mainScreenFolderDismiss, "Exited_main_screen_recording_folder_creation"},
        {mainScreenCreateFolderCTA, "Main_screen_recording_folder_creation"},
        {mainScreenAddToFolderCTA, "Main_screen_recording_added_to_folder_successful"},
    }};
};

// using enum brings the case names into this struct only, so the rows can be short and the names
// of the events and screens cannot collide.
template <>
struct RawRepresentable<quorvo::managers::AnalyticsScreen> {
    using enum quorvo::managers::AnalyticsScreen;
    // The length must follow the enumeration, now 31 cases; a forgotten row would leave a trailing
    // {empty, ""}. The word "screen" stands in front, at the end or not at all ("screen_settings",
    // "consent_screen", "Recording_folder"), so look a text up here and do not build it from the
    // case name.
    static constexpr std::array<std::pair<quorvo::managers::AnalyticsScreen, std::string_view>, 31> cases{{
        {empty, "empty"},
        {consentScreen, "consent_screen"},
        {enterPhoneNumberScreen, "enter_phone_number_screen"},
        {screenResendSms, "screen_resend_sms"},
        {enterSmsVerificationScreen, "enter_sms_verification_screen"},
        {accessNumbersScreen, "screen_access_numbers"},
        {permissionScreen, "screen_set_permissions"},
        {tutorialScreen, "screen_tutorial"},
        {mainScreen, "screen_main"},
        {phoneRecordingScreen, "screen_phone_recording"},
        {memoRecordingScreen, "screen_memo_recording"},
        {settingsScreen, "screen_settings"},
        {accountSettings, "account_settings"},
        {supportScreen, "screen_support"},
        {screenPhoneRecordingDisclaimer, "screen_phone_recording_disclaimer"},
        {screenTranscriptionLanguage, "screen_transcription_language"},
        {settingsAccount, "settings_account"},
        {settingsSupport, "settings_support"},
        {accountEmail, "account_email"},
        {screenCalendarLogin, "screen_calendar_login"},
        {screenCalendarMain, "screen_calendar_main"},
        {screenRecordingLog, "screen_recording_log"},
        {screenVoiceMemoLog, "screen_voice_memo_log"},
        {screenSelectedRecording, "screen_selected_recording"},
        {screenShareRecording, "screen_share_recording"},
        {screenRecordingTranscription, "screen_recording_transcription"},
        {screenAllowTracking, "screen_allow_tracking"},
        {acrSettingsScreen, "Settings_ACR_screen"},
        {acrDialpadScreen, "ACR_Dailpad_screen"},
        {folderCreationScreen, "Recording_folder_creation"},
        {recordingFolderScreen, "Recording_folder"},
    }};
};

// Gives the tokens the same typed lookup as events and screens, so a token cannot be passed where
// an event name is expected without an explicit conversion.
template <>
struct RawRepresentable<quorvo::managers::AdjustKey> {
    using enum quorvo::managers::AdjustKey;
    // The tokens belong to one application's set-up at the attribution service. Exchanging the two
    // rows' texts would still compile and would report launches as phone-number entries and the
    // reverse.
    static constexpr std::array<std::pair<quorvo::managers::AdjustKey, std::string_view>, 2> cases{{
        {launchKey, "q7vzt2"},
        {enterNumberKey, "m4xhr8"},
    }};
};

}  // namespace platform
