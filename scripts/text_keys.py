#!/usr/bin/env python3
"""The exact key set of the Arabic and English text tables (3,031 keys), in table order.

Usage: text_keys.py                 prints the keys
       text_keys.py --check FILE...  checks text tables (assets/i18n/*.json) against them
"""

FILE_KEYS = [
    ("screens_account_settings_screen", "001-078,080"),
    ("screens_account_verification_screen", "001-034,118-130"),
    ("screens_admin_card_print_requests_screen", "001-057"),
    ("screens_admin_customer_screen", "001-123"),
    ("screens_admin_customers_screen", "001-032,038-057"),
    ("screens_admin_dashboard_screen", "001-094"),
    ("screens_admin_debt_book_screen", "001-044"),
    ("screens_admin_device_requests_screen", "001-003,010-013"),
    ("screens_admin_locations_screen", "001-029"),
    ("screens_admin_notifications_screen", "001-007,010-056"),
    ("screens_admin_pending_registrations_screen", "001-035"),
    ("screens_admin_permissions_screen", "001-060"),
    ("screens_admin_system_settings_screen", "001-081,125-204"),
    ("screens_admin_verification_requests_screen", "001-034"),
    ("screens_affiliate_center_screen", "001-038"),
    ("screens_balance_screen", "002-150"),
    ("screens_card_print_requests_screen", "001-104"),
    ("screens_contact_us_screen", "001-007"),
    ("screens_create_card_screen", "001-129"),
    ("screens_debt_book_customer_screen", "001-068"),
    ("screens_debt_book_screen", "001-058"),
    ("screens_device_unlock_screen", "001-017"),
    ("screens_forgot_password_screen", "001-050"),
    ("screens_home_screen", "001-124"),
    ("screens_inventory_screen", "001-041"),
    ("screens_login_screen", "001-028"),
    ("screens_notifications_screen", "027-092"),
    ("screens_onboarding_screen", "001-009"),
    ("screens_otp_verification_screen", "001-022"),
    ("screens_prepaid_multipay_cards_screen", "001-085"),
    ("screens_quick_transfer_screen", "001-061"),
    ("screens_register_screen", "001-047"),
    ("screens_scan_card_screen", "001-141,154-215"),
    ("screens_security_settings_screen", "001-073"),
    ("screens_sub_users_screen", "052-132"),
    ("screens_supported_locations_screen", "001-062"),
    ("screens_topup_requests_screen", "001-045"),
    ("screens_transactions_screen", "001-115"),
    ("screens_usage_policy_screen", "001-007"),
    ("screens_withdrawal_requests_screen", "001-042"),
    ("services_api_service", "001-002"),
    ("services_app_alert_service", "001-009"),
    ("services_contact_info_service", "001-002"),
    ("services_error_message_service", "001-014"),
    ("services_local_notification_service", "001-004"),
    ("services_transfer_security_service", "001-021"),
    ("widgets_admin_admin_customer_card", "001-011"),
    ("widgets_admin_admin_device_request_card", "001-005"),
    ("widgets_admin_admin_location_card", "001-010"),
    ("widgets_admin_admin_pagination_footer", "001-002"),
    ("widgets_admin_admin_settings_group", "001"),
    ("widgets_admin_summary_widgets", "001-005"),
    ("widgets_admin_transaction_audit_card", "001-041"),
    ("widgets_admin_transaction_filter_tabs", "001-003"),
    ("widgets_admin_withdrawal_request_card", "001-005"),
    ("widgets_app_sidebar", "001-053"),
    ("widgets_app_top_actions", "001-005"),
    ("widgets_barcode_scanner_dialog", "001-010"),
    ("widgets_pelvera_logo", "001"),
    ("widgets_support_contact_card", "001-005"),
]

NAMED = {
    "screens_admin_card_print_requests_screen": [
        "customer_notes", "empty_state", "export_pdf", "export_unavailable_message", "file_unavailable_title",
        "hero_subtitle", "hero_title", "load_error_title", "pdf_failed_title", "pdf_generated_message",
        "pdf_generated_title", "pending_status", "prepare_after_approval_hint", "print_failed_title", "print_now",
        "print_unavailable_message", "quantity_label", "search_label", "section_subtitle", "update_error_title"],
    "screens_admin_dashboard_screen": ["description"],
    "screens_admin_device_requests_screen": ["empty_state", "hero_subtitle", "load_error_title", "section_subtitle",
                                             "update_error_title"],
    "screens_admin_locations_screen": ["hero_subtitle", "required_fields", "section_subtitle"],
    "services_local_security_service": ["device_android", "device_fuchsia", "device_ios", "device_linux",
                                        "device_macos", "device_web", "device_windows"],
    "services_offline_card_service": ["max_amount_reached", "max_count_reached", "pending_lookup"],
}

SHARED = ["back", "balance_card_label", "cancel", "confirm_rejection", "delivery_card_badge",
          "delivery_card_create_note", "delivery_card_label", "delivery_card_payments_note",
          "delivery_card_print_note", "delivery_sms", "delivery_whatsapp", "driver_delivery_proxy_note",
          "password_delivery_method", "rejection_reason_hint", "rejection_reason_label",
          "rejection_reason_required", "role_admin", "role_advanced_member", "role_basic", "role_driver",
          "role_marketer", "role_restricted", "role_support", "role_user", "role_verified_member", "save",
          "usage_label"]

ACCOUNT_VERIFICATION = ["basic_member_note", "delivery_driver_note", "post_verification_role",
                        "rejection_reason_label", "requested_role_label", "verified_member_note"]

CATALOG_GROUPS = [
    ("general", ["canViewBalance", "canViewTransactions", "canViewInventory", "canViewContact", "canViewLocations",
                 "canViewUsagePolicy", "canViewSecuritySettings", "canViewAccountSettings", "canRequestVerification",
                 "canViewAffiliateCenter"]),
    ("card_issuance", ["canIssueCards", "canIssuePrivateCards", "canIssueSubShekelCards", "canIssueHighValueCards",
                       "canIssueSingleUseTickets", "canIssueAppointmentTickets", "canIssueQueueTickets"]),
    ("card_reading", ["canScanCards", "canOfflineCardScan", "canReviewCards", "canRedeemCards", "canViewPrivateCards",
                      "canReadOwnPrivateCardsOnly", "canDeleteCards", "canResellCards"]),
    ("wallet", ["canTransfer", "canWithdraw", "canUsePrepaidMultipayCards", "canReloadAnyPrepaidMultipayCard",
                "canAcceptPrepaidMultipayPayments", "canUsePrepaidMultipayNfc", "canRequestCardPrinting",
                "canManageCardPrintRequests"]),
    ("admin", ["canViewCustomers", "canLookupMembers", "canManageUsers", "canFinanceTopup", "canReviewTopups",
               "canReviewWithdrawals", "canReviewDevices", "canManageMarketingAccounts", "canViewSubUsers",
               "canManageSubUsers", "canManageLocations", "canManageSystemSettings", "canManageDebtBook",
               "canExportCustomerTransactions"]),
    ("store_marketplace", ["canAccessStoreManagement", "canManageStoreInventory", "canCreateStoreSales",
                           "canCreateStorePurchases", "canManageStoreDebts", "canEditStorePrices", "canViewStoreProfits",
                           "canViewStoreReports", "canViewExternalTransfers", "canReviewExternalTransfers",
                           "canViewPublicStores", "canBuyPublicStoreProducts", "canPublishStorefront",
                           "canManagePublicStorefront", "canManagePublicMarketplace"]),
]

NO_DESCRIPTION = {"canRequestVerification", "canReviewExternalTransfers", "canViewAccountSettings",
                  "canViewAffiliateCenter", "canViewContact", "canViewExternalTransfers", "canViewLocations",
                  "canViewSecuritySettings", "canViewUsagePolicy"}


def numbers(ranges):
    out = []
    for part in ranges.split(","):
        a, _, b = part.partition("-")
        b = b or a
        out.extend(range(int(a), int(b) + 1))
    return out


def all_keys():
    keys = []
    for prefix, ranges in FILE_KEYS:
        keys += [f"{prefix}.{n:03d}" for n in numbers(ranges)]
    for prefix, names in NAMED.items():
        keys += [f"{prefix}.{n}" for n in names]
    keys += [f"main.{n:03d}" for n in range(1, 23)]
    keys += [f"shared.{n}" for n in SHARED]
    keys += [f"account_verification.{n}" for n in ACCOUNT_VERIFICATION]
    catalog = [k for _, ks in CATALOG_GROUPS for k in ks]
    keys += [f"permission_catalog.label.{k}" for k in catalog]
    keys += [f"permission_catalog.description.{k}" for k in catalog if k not in NO_DESCRIPTION]
    keys += [f"permission_catalog.group_{g}" for g, _ in CATALOG_GROUPS]
    return keys


def check(paths):
    """Every table holds exactly the key set, with no empty text."""
    import json
    expected = set(all_keys())
    ok = True
    for path in paths:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
        for key in sorted(expected - set(table)):
            print(f"{path}: missing {key}")
            ok = False
        for key in sorted(set(table) - expected):
            print(f"{path}: unexpected {key}")
            ok = False
        for key, text in table.items():
            if not str(text).strip():
                print(f"{path}: empty {key}")
                ok = False
    return ok


if __name__ == "__main__":
    import sys
    ks = all_keys()
    assert len(ks) == len(set(ks)) == 3031, len(ks)
    if sys.argv[1:2] == ["--check"]:
        sys.exit(0 if check(sys.argv[2:]) else 1)
    print("\n".join(ks))
