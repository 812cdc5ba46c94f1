# -*- coding: utf-8 -*-
# Copyright: 2026 swp-wizard developers
# Licensed as swp-wizard itself (LICENSE)

"""Runs swp-ctl with --json for the modules of this collection.

Secrets never reach swp-ctl's command line: the password goes into the
environment (SWP_PASSWORD) or into a password file, and keys and pass phrases
into a plan file; both files live in a folder of the module's own temporary
directory that only the module's user can open, and are gone when the module
ends.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import tempfile

PACKAGE = 'swp-wizard'

# swp-ctl's exit statuses (README.md, "Exit status").
EXIT_TEXT = {
    1: 'other failure (no interface could be opened)',
    2: 'usage error, bad plan or refused value',
    3: 'unit not found or name shared',
    4: 'login refused',
    5: 'time-out',
    6: 'setting refused or read back otherwise',
    7: 'some units of a plan failed',
}

SECURITY = ['none', 'wep', 'wpa-psk']
WEP_AUTH = ['open', 'shared', 'auto']
WEP_LENGTH = ['64', '128']
WPA_MODE = ['wpa', 'wpa2', 'both']
CIPHER = ['tkip', 'aes', 'both']

COMMON_ARGS = dict(
    password=dict(type='str', no_log=True),
    password_file=dict(type='path', no_log=False),
    interfaces=dict(type='list', elements='str', default=[]),
    discover_timeout=dict(type='int', default=4000),
    executable=dict(type='path'),
)

IP_OPTIONS = dict(
    dhcp=dict(type='bool', required=True),
    address=dict(type='str'),
    netmask=dict(type='str'),
    gateway=dict(type='str'),
)

WIRELESS_OPTIONS = dict(
    ssid=dict(type='str', required=True),
    security=dict(type='str', required=True, choices=SECURITY),
    passphrase=dict(type='str', no_log=True),
    wep_key=dict(type='str', no_log=True),
    wep_auth=dict(type='str', choices=WEP_AUTH),
    wep_length=dict(type='str', choices=WEP_LENGTH),
    wpa_mode=dict(type='str', choices=WPA_MODE),
    cipher=dict(type='str', choices=CIPHER),
    wireless_mode=dict(type='int'),
)

# What a unit module call or a plan entry may want.
WANTED_ARGS = dict(
    mode=dict(type='str', choices=['ap', 'bridge']),
    ip=dict(type='dict', options=IP_OPTIONS),
    wireless=dict(type='dict', options=WIRELESS_OPTIONS),
)

UPDATE_SECRET = dict(type='str', default='on_change', choices=['on_change', 'always'], no_log=False)


def plan_entry(unit, wanted):
    """One unit of a swp-ctl plan from the module's options (secrets included)."""
    entry = {'unit': unit}
    if wanted.get('mode'):
        entry['mode'] = wanted['mode']
    ip = wanted.get('ip')
    if ip:
        if ip['dhcp']:
            entry['ip'] = {'dhcp': True}
        else:
            entry['ip'] = {'dhcp': False, 'address': ip.get('address') or '', 'netmask': ip.get('netmask') or ''}
            if ip.get('gateway'):
                entry['ip']['gateway'] = ip['gateway']
    wl = wanted.get('wireless')
    if wl:
        w = {'ssid': wl['ssid'], 'security': wl['security']}
        if wl.get('wireless_mode') is not None:
            w['wirelessMode'] = wl['wireless_mode']
        if wl['security'] == 'wep':
            w['wepKey'] = wl.get('wep_key') or ''
            if wl.get('wep_auth'):
                w['wepAuth'] = WEP_AUTH.index(wl['wep_auth'])
            if wl.get('wep_length'):
                w['wepLength'] = WEP_LENGTH.index(wl['wep_length'])
        elif wl['security'] == 'wpa-psk':
            w['passphrase'] = wl.get('passphrase') or ''
            if wl.get('wpa_mode'):
                w['wpaMode'] = WPA_MODE.index(wl['wpa_mode'])
            if wl.get('cipher'):
                w['wpaCipher'] = CIPHER.index(wl['cipher'])
        entry['wireless'] = w
    return entry


def check_wanted(wanted, where=''):
    """The form of a wanted state; the values themselves are swp-ctl's to judge."""
    ip = wanted.get('ip')
    if ip and ip['dhcp'] and (ip.get('address') or ip.get('netmask') or ip.get('gateway')):
        return '%sip: dhcp takes no address, netmask or gateway' % where
    if ip and not ip['dhcp'] and not (ip.get('address') and ip.get('netmask')):
        return '%sip: a static address needs address and netmask' % where
    wl = wanted.get('wireless')
    if wl and wl['security'] == 'wpa-psk' and not wl.get('passphrase'):
        return '%swireless: wpa-psk needs a passphrase' % where
    if wl and wl['security'] == 'wep' and not wl.get('wep_key'):
        return '%swireless: wep needs a wep_key' % where
    return None


def public_state(doc):
    """A unit's readable settings from `show --json`, in the modules' terms."""
    if not doc:
        return {}
    out = {'mode': doc.get('mode')}
    ip = doc.get('ip') or {}
    if ip.get('dhcp'):
        out['ip'] = {'dhcp': True}
    else:
        out['ip'] = {'dhcp': False, 'address': ip.get('address'), 'netmask': ip.get('netmask'),
                     'gateway': ip.get('gateway')}
    wl = doc.get('wireless') or doc.get('station') or {}
    w = {'ssid': wl.get('ssid'), 'security': wl.get('security')}
    if wl.get('security') == 'wep':
        w['wep_auth'] = _name(WEP_AUTH, wl.get('wepAuth'))
        w['wep_length'] = _name(WEP_LENGTH, wl.get('wepLength'))
    elif wl.get('security') == 'wpa-psk':
        w['wpa_mode'] = _name(WPA_MODE, wl.get('wpaMode'))
        w['cipher'] = _name(CIPHER, wl.get('wpaCipher'))
    out['wireless'] = w
    return out


def wanted_state(before, wanted):
    """`before` with the readable part of `wanted` laid over it (no secret)."""
    after = json.loads(json.dumps(before))
    if wanted.get('mode'):
        if after.get('mode') != wanted['mode'] and not wanted.get('wireless'):
            # The other mode brings its own wireless settings.
            after['wireless'] = '(the %s settings the unit holds)' % wanted['mode']
        after['mode'] = wanted['mode']
    ip = wanted.get('ip')
    if ip:
        after['ip'] = {'dhcp': True} if ip['dhcp'] else {
            'dhcp': False, 'address': ip.get('address'), 'netmask': ip.get('netmask'),
            'gateway': ip.get('gateway') or '0.0.0.0'}
    wl = wanted.get('wireless')
    if wl:
        w = {'ssid': wl['ssid'], 'security': wl['security']}
        old = before.get('wireless') if isinstance(before.get('wireless'), dict) else {}
        if wl['security'] == 'wep':
            w['wep_auth'] = wl.get('wep_auth') or 'auto'
            w['wep_length'] = wl.get('wep_length') or ('128' if len(wl.get('wep_key') or '') > 10 else '64')
        elif wl['security'] == 'wpa-psk':
            w['wpa_mode'] = wl.get('wpa_mode') or old.get('wpa_mode') or 'both'
            w['cipher'] = wl.get('cipher') or old.get('cipher') or 'both'
        after['wireless'] = w
    return after


def _name(names, code):
    if isinstance(code, int) and 0 <= code < len(names):
        return names[code]
    return code


class SwpCtl(object):
    """swp-ctl on the managed host, run with --json."""

    def __init__(self, module):
        self.module = module
        p = module.params
        exe = p.get('executable')
        if exe:
            if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
                module.fail_json(msg='%s is not an executable swp-ctl (install the Debian package %s)'
                                 % (exe, PACKAGE), rc=None)
        else:
            exe = module.get_bin_path('swp-ctl')
            if not exe:
                module.fail_json(msg='swp-ctl was not found on this host: install the Debian package %s '
                                 '(apt install %s) or give executable' % (PACKAGE, PACKAGE), rc=None)
        self.exe = exe
        self._private = None
        self._plan = None

    def private_dir(self):
        if self._private is None:
            # mkdtemp makes the folder 0700; the module's tmpdir is removed
            # with everything in it when the module exits.
            self._private = tempfile.mkdtemp(prefix='swp-', dir=self.module.tmpdir)
        return self._private

    def private_file(self, name, text):
        path = os.path.join(self.private_dir(), name)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, 'w') as f:
            f.write(text)
        return path

    def common_args(self):
        p = self.module.params
        args = ['--json', '--timeout', str(p['discover_timeout'])]
        for name in p.get('interfaces') or []:
            args += ['--interface', name]
        return args

    def password_env(self, password=None):
        p = self.module.params
        password = password if password is not None else p.get('password')
        if password is not None:
            return {'SWP_PASSWORD': password}
        return {}

    def password_file(self, password=None):
        """A password file for a plan: the given one, or one made from `password`."""
        p = self.module.params
        if password is None and p.get('password_file'):
            return p['password_file']
        password = password if password is not None else p.get('password')
        if password is None:
            self.module.fail_json(msg='the units\' password is needed: give password or password_file', rc=None)
        return self.private_file('pw-%d' % len(os.listdir(self.private_dir())), password + '\n')

    def run(self, command, args, env=None):
        """Runs `swp-ctl COMMAND ARGS --json`: (rc, document or None, stderr)."""
        cmd = [self.exe, command] + list(args) + self.common_args()
        rc, out, err = self.module.run_command(cmd, environ_update=env or {}, check_rc=False)
        return rc, self.document(out), err, cmd

    @staticmethod
    def document(text):
        """The JSON document on standard output (tolerating text before it)."""
        text = text or ''
        start = text.find('{')
        while start >= 0:
            try:
                doc, _ = json.JSONDecoder().raw_decode(text[start:])
                if isinstance(doc, dict) and 'command' in doc:
                    return doc
            except ValueError:
                pass
            start = text.find('{', start + 1)
        return None

    @staticmethod
    def message(rc, err):
        """swp-ctl's own message from its standard error (which may hold progress lines too)."""
        lines = [l.strip() for l in (err or '').splitlines() if l.strip()]
        own = [l for l in lines if l.startswith('swp-ctl: ')]
        if own:
            return own[-1][len('swp-ctl: '):]
        if lines:
            return lines[-1]
        return 'swp-ctl ended with status %s (%s)' % (rc, EXIT_TEXT.get(rc, 'unknown'))

    def fail(self, rc, err, cmd, **extra):
        msg = self.message(rc, err)
        if self._plan and msg.startswith(self._plan + ': '):
            # The plan is the module's own file; the rest of the message names the unit.
            msg = msg[len(self._plan) + 2:]
        self.module.fail_json(msg=msg, rc=rc, status_text=EXIT_TEXT.get(rc, 'unknown'),
                              stderr=err, cmd=cmd, **extra)

    def show(self, unit):
        p = self.module.params
        args = [unit]
        env = {}
        if p.get('password') is None and p.get('password_file'):
            args += ['--password-file', p['password_file']]
        else:
            env = self.password_env()
        return self.run('show', args, env)

    def apply(self, entries, dry_run, jobs=None, send_secrets=False):
        """`swp-ctl apply` of a plan made of `entries` (with their password files)."""
        plan = {'version': 1, 'units': entries}
        path = self.private_file('plan-%d.json' % len(os.listdir(self.private_dir())), json.dumps(plan))
        self._plan = path
        args = [path]
        if dry_run:
            args.append('--dry-run')
        if jobs:
            args += ['--jobs', str(jobs)]
        if send_secrets:
            args.append('--send-secrets')
        return self.run('apply', args)
