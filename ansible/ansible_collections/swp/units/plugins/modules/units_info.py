# -*- coding: utf-8 -*-
# Copyright: 2026 swp-wizard developers
# Licensed as swp-wizard itself (LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: units_info
short_description: List the wireless units on the managed host's LAN
version_added: 0.1.0
description:
  - Finds the units that answer a discovery on the managed host's LAN
    (C(swp-ctl discover)) and, with C(details), logs in to each and reads its
    settings (C(swp-ctl show)).
  - Sends no setting.
author:
  - swp-wizard developers
extends_documentation_fragment:
  - swp.units.common
options:
  details:
    description:
      - Also read each unit's mode, IP settings and wireless settings; needs
        the units' password. A unit that cannot be read (a refused password,
        no answer) is listed with C(error) instead of its settings.
    type: bool
    default: false
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
'''

EXAMPLES = r'''
- name: Units on the site's LAN
  swp.units.units_info:
  register: found

- name: Their names
  ansible.builtin.debug:
    msg: "{{ found.units | map(attribute='name') | list }}"

- name: Units with their settings
  swp.units.units_info:
    details: true
    password: "{{ unit_password }}"
  register: found
'''

RETURN = r'''
units:
  description: The units found, one entry per MAC.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: Its MAC.
      type: str
      sample: 02:50:43:00:00:01
    name:
      description: Its name.
      type: str
    interface:
      description: The managed host's interface that heard it.
      type: str
    address:
      description: The address it answered from.
      type: str
    mode:
      description: C(ap) or C(bridge) (with C(details)).
      type: str
    ip:
      description: C(dhcp), C(address), C(netmask), C(gateway) (with C(details)).
      type: dict
    wireless:
      description:
        - The wireless settings (with C(details)) - an access point's network
          or a bridge's station profile, as C(swp-ctl show --json) gives them;
          never a key.
      type: dict
    wps_pin:
      description: The unit's WPS PIN (with C(details)).
      type: str
    error:
      description: Why its settings could not be read (with C(details)), with C(msg) and C(rc).
      type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.swp.units.plugins.module_utils.swpctl import COMMON_ARGS, SwpCtl


def main():
    argument_spec = dict(details=dict(type='bool', default=False))
    argument_spec.update(COMMON_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    ctl = SwpCtl(module)
    rc, doc, err, cmd = ctl.run('discover', [])
    if rc != 0 or doc is None:
        ctl.fail(rc, err, cmd, units=[])
    units = []
    for u in doc.get('units') or []:
        entry = dict(mac=u.get('mac'), name=u.get('name'), interface=u.get('interface'), address=u.get('address'))
        if module.params['details']:
            rc, shown, err, cmd = ctl.show(u.get('mac'))
            if rc != 0 or shown is None:
                entry['error'] = dict(msg=SwpCtl.message(rc, err), rc=rc)
            else:
                entry['mode'] = shown.get('mode')
                entry['ip'] = shown.get('ip')
                entry['wireless'] = shown.get('wireless') or shown.get('station')
                entry['wps_pin'] = shown.get('wpsPin')
        units.append(entry)
    module.exit_json(changed=False, units=units)


if __name__ == '__main__':
    main()
