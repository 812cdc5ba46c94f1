# -*- coding: utf-8 -*-
# Copyright: 2026 swp-wizard developers
# Licensed as swp-wizard itself (LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  password:
    description:
      - The units' password.
      - Passed to C(swp-ctl) in its environment (C(SWP_PASSWORD)) or in a file
        that only the module's user can read, never on its command line; never
        logged or returned.
      - One of C(password) and C(password_file) is needed to log in to a unit.
    type: str
  password_file:
    description:
      - A file on the managed host whose first line is the units' password.
      - Ignored when C(password) is given.
    type: path
  interfaces:
    description:
      - Use only these network interfaces of the managed host (C(swp-ctl --interface)).
      - By default every interface that can broadcast.
    type: list
    elements: str
    default: []
  discover_timeout:
    description:
      - How long discovery listens for the units' replies, in milliseconds
        (C(swp-ctl --timeout)).
    type: int
    default: 4000
  executable:
    description:
      - Path of C(swp-ctl) on the managed host.
      - By default C(swp-ctl) is looked up on the C(PATH); the Debian package
        C(swp-wizard) installs it as C(/usr/bin/swp-ctl).
    type: path
requirements:
  - C(swp-ctl) on the managed host (Debian package C(swp-wizard)), on the
    same LAN as the units.
notes:
  - Discovery is a broadcast, so the managed host must be on the units' LAN.
  - A missing C(swp-ctl) fails the task with a message that names the package.
  - When C(swp-ctl) fails, the task fails with its message in C(msg) and its
    exit status in C(rc) (0 success, 1 other failure, 2 usage error or refused
    value, 3 unit not found or name shared, 4 login refused, 5 time-out,
    6 setting refused, 7 some units of a plan failed).
'''

    WANTED = r'''
options:
  mode:
    description:
      - Operating mode.
    type: str
    choices: [ap, bridge]
  ip:
    description:
      - The unit's IP settings.
    type: dict
    suboptions:
      dhcp:
        description:
          - C(true) the unit takes its address by DHCP; C(false) a static address.
        type: bool
        required: true
      address:
        description: Static address (with C(ip.dhcp=false)).
        type: str
      netmask:
        description: Its netmask (with C(ip.dhcp=false)).
        type: str
      gateway:
        description: Its default gateway, optional.
        type: str
  wireless:
    description:
      - The wireless profile (an access point's network, or a bridge's station
        profile). The security is always named, so that a change of the
        network name never opens a secured network by accident.
    type: dict
    suboptions:
      ssid:
        description: Network name (at most 32 bytes).
        type: str
        required: true
      security:
        description: The network's security.
        type: str
        required: true
        choices: [none, wep, wpa-psk]
      passphrase:
        description:
          - WPA pre-shared pass phrase (with C(wpa-psk)). A secret - it reaches
            C(swp-ctl) in a private file, never its command line, and never
            appears in results, logs or diffs.
        type: str
      wep_key:
        description:
          - WEP key (with C(wep)); a secret, handled as C(wireless.passphrase).
        type: str
      wep_auth:
        description: WEP authentication (default auto).
        type: str
        choices: [open, shared, auto]
      wep_length:
        description: WEP key length in bits (default by the key's length).
        type: str
        choices: ['64', '128']
      wpa_mode:
        description: WPA mode (default both).
        type: str
        choices: [wpa, wpa2, both]
      cipher:
        description: WPA cipher (default both).
        type: str
        choices: [tkip, aes, both]
      wireless_mode:
        description: Wireless mode code from 0 to 9 (default the unit's choice).
        type: int
  update_secret:
    description:
      - A unit cannot report its WEP key or pass phrase, so whether the one it
        holds is the wanted one cannot be known.
      - C(on_change) (the default) sends the key only when a readable wireless
        setting (network name, security, WEP authentication and length, WPA
        mode and cipher) differs, so a second run changes nothing, like
        C(update_password=on_create) of M(ansible.builtin.user).
      - C(always) sends the key every time (C(swp-ctl apply --send-secrets)),
        even when no readable setting differs, and so reports a change every
        time, a second run too, like C(update_password=always) of
        M(ansible.builtin.user). Use it to change only a key. An open network
        (C(security=none)) has no key and is sent only when it differs.
    type: str
    choices: [on_change, always]
    default: on_change
'''
